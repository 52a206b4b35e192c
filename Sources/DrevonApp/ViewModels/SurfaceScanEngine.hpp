#pragma once
// The read-only surface scans the studio runs and the re-reads of a scan's problematic blocks. Each call is
// synchronous and slow, made on a worker thread; the flags and the progress handler are called on that thread.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"

namespace drevon::app {

class SurfaceScanEngine {
public:
    using Flag = SurfaceLatencyScanner::Flag;
    using ProgressHandler = SurfaceLatencyScanner::ProgressHandler;

    virtual ~SurfaceScanEngine() = default;

    virtual SurfaceScanSummary scanMountedVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                                      std::int64_t maxFilesToSample, std::int64_t maxBytesPerFile,
                                                      const Flag& isPaused, const Flag& shouldCancel,
                                                      const ProgressHandler& onProgress) const = 0;
    virtual SurfaceScanSummary scanDeepVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                                   int gridCellCount, std::optional<std::uint64_t> maxTotalBytes,
                                                   const Flag& isPaused, const Flag& shouldCancel,
                                                   const ProgressHandler& onProgress) const = 0;
    // Opens the path read-only (escalating or unmounting only as the raw-access layer allows), scans it and
    // closes it again, also when the scan throws.
    virtual SurfaceScanSummary scanRawSource(const std::string& path, const std::string& displayName,
                                             SurfaceScanMode mode, int gridCellCount, double rangeStartPercent,
                                             double rangeEndPercent, const std::set<std::string>& bootWholeDiskIDs,
                                             const Flag& isPaused, const Flag& shouldCancel,
                                             const ProgressHandler& onProgress) const = 0;
    // `shouldCancel` answers yes only when the studio quits: the user cannot stop a re-verification.
    virtual std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary, int passes,
                                                                       const Flag& shouldCancel) const = 0;
    // Whether the readable files below the folder come to `bytes`; no once `shouldCancel`, and held while
    // `isPaused`, between the entries it looks at.
    virtual bool holdsFilesToRead(const std::string& folder, std::uint64_t bytes, const Flag& isPaused,
                                  const Flag& shouldCancel) const = 0;
};

// The scanner of this machine.
class LatencySurfaceScanEngine final : public SurfaceScanEngine {
public:
    SurfaceScanSummary scanMountedVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                              std::int64_t maxFilesToSample, std::int64_t maxBytesPerFile,
                                              const Flag& isPaused, const Flag& shouldCancel,
                                              const ProgressHandler& onProgress) const override;
    SurfaceScanSummary scanDeepVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                           int gridCellCount, std::optional<std::uint64_t> maxTotalBytes,
                                           const Flag& isPaused, const Flag& shouldCancel,
                                           const ProgressHandler& onProgress) const override;
    SurfaceScanSummary scanRawSource(const std::string& path, const std::string& displayName, SurfaceScanMode mode,
                                     int gridCellCount, double rangeStartPercent, double rangeEndPercent,
                                     const std::set<std::string>& bootWholeDiskIDs, const Flag& isPaused,
                                     const Flag& shouldCancel, const ProgressHandler& onProgress) const override;
    std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary, int passes,
                                                               const Flag& shouldCancel) const override;
    bool holdsFilesToRead(const std::string& folder, std::uint64_t bytes, const Flag& isPaused,
                          const Flag& shouldCancel) const override;

private:
    SurfaceLatencyScanner scanner_;
};

}  // namespace drevon::app
