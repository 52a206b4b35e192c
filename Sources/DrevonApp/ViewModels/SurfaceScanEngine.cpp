/*
 * Connects the studio's scan interface to the latency scanner, which the class holds by value.
 * Calls run to their end on the caller's thread, and results and exceptions pass through
 * unchanged. The flags and progress handlers are handed on by reference, so the caller keeps them
 * alive until the call returns.
 */
#include "DrevonApp/ViewModels/SurfaceScanEngine.hpp"

#include "DrevonCore/Engine/ReadingRoot.hpp"

namespace drevon::app {

// The two limits share one integer type, files first and bytes per file second, so the compiler
// would not notice them swapped.
SurfaceScanSummary LatencySurfaceScanEngine::scanMountedVolumeFiles(const std::string& rootPath,
                                                                    const std::string& displayName,
                                                                    std::int64_t maxFilesToSample,
                                                                    std::int64_t maxBytesPerFile, const Flag& isPaused,
                                                                    const Flag& shouldCancel,
                                                                    const ProgressHandler& onProgress) const {
    return scanner_.scanMountedVolumeFiles(rootPath, displayName, maxFilesToSample, maxBytesPerFile, isPaused,
                                           shouldCancel, onProgress);
}

// An empty maxTotalBytes reaches the scanner as empty, not as zero, so what an absent limit means
// is decided there.
SurfaceScanSummary LatencySurfaceScanEngine::scanDeepVolumeFiles(const std::string& rootPath,
                                                                 const std::string& displayName, int gridCellCount,
                                                                 std::optional<std::uint64_t> maxTotalBytes,
                                                                 const Flag& isPaused, const Flag& shouldCancel,
                                                                 const ProgressHandler& onProgress) const {
    return scanner_.scanDeepVolumeFiles(rootPath, displayName, gridCellCount, maxTotalBytes, isPaused, shouldCancel,
                                        onProgress);
}

// The percentages are not checked or ordered here; clampedSurfaceRange gives a finite range at
// least one point wide. The boot disk set is passed on as the caller built it.
SurfaceScanSummary LatencySurfaceScanEngine::scanRawSource(const std::string& path, const std::string& displayName,
                                                           SurfaceScanMode mode, int gridCellCount,
                                                           double rangeStartPercent, double rangeEndPercent,
                                                           const std::set<std::string>& bootWholeDiskIDs,
                                                           const Flag& isPaused, const Flag& shouldCancel,
                                                           const ProgressHandler& onProgress) const {
    return scanner_.scanRawSource(path, displayName, mode, gridCellCount, rangeStartPercent, rangeEndPercent,
                                  bootWholeDiskIDs, isPaused, shouldCancel, onProgress);
}

// Takes no pause flag, so pausing the scans does not reach a re-verification through this call.
std::vector<BlockReVerifyResult> LatencySurfaceScanEngine::reVerifyProblematicBlocks(const SurfaceScanSummary& summary,
                                                                                    int passes,
                                                                                    const Flag& shouldCancel) const {
    return scanner_.reVerifyProblematicBlocks(summary, passes, shouldCancel);
}

bool LatencySurfaceScanEngine::holdsFilesToRead(const std::string& folder, std::uint64_t bytes,
                                                const Flag& isPaused, const Flag& shouldCancel) const {
    // The qualification is needed: the bare name would find this method first, with the same
    // parameters, and call itself without end.
    return drevon::holdsFilesToRead(folder, bytes, isPaused, shouldCancel);
}

}  // namespace drevon::app
