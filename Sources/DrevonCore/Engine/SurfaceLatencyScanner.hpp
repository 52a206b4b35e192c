#pragma once
// The read-only media surface scanner: timed reads over a grid of cells of a raw source, of sampled
// volume files or of every file under a folder, and what can be made of a finished scan (CSV, a
// rescue mapfile, the affected files, re-reads of its problematic blocks).
//
// Every scan is one synchronous call on the caller's thread; the callbacks are called on that
// thread. The scanner keeps nothing between calls.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Clock.hpp"

namespace drevon {

// One file touched by problematic blocks; identified by its path.
struct AffectedFileSummary {
    std::string filePath;
    SurfaceLatencyTier worstTier = SurfaceLatencyTier::untested;
    std::int64_t badBlockCount = 0;
    std::int64_t slowBlockCount = 0;
    double maxLatencyMs = 0;

    const std::string& id() const { return filePath; }
    bool operator==(const AffectedFileSummary&) const = default;
};

void toJson(host::Json& out, const AffectedFileSummary& value);
void fromJson(const host::Json& in, AffectedFileSummary& value);

class SurfaceLatencyScanner {
public:
    using Flag = std::function<bool()>;
    using ProgressHandler = std::function<void(const SurfaceScanSummary&)>;

    SurfaceLatencyScanner();
    // Reads are timed on `clock`, which must outlive the scanner.
    explicit SurfaceLatencyScanner(const host::Clock& clock);

    // The descriptor stays open and belongs to the caller. Throws
    // SurfaceScanError::emptyOrUnreadableSource for an empty source; read failures never abort.
    SurfaceScanSummary scanOpenFileDescriptor(int fd, std::uint64_t totalBytes, std::int64_t blockSize,
                                              const std::string& targetPath, const std::string& displayName,
                                              SurfaceScanMode mode, int gridCellCount, double rangeStartPercent,
                                              double rangeEndPercent, const Flag& isPaused, const Flag& shouldCancel,
                                              const ProgressHandler& onProgress) const;

    // Opens `path` read-only (unmounting an external disk when needed), scans it and closes it again
    // with remounting. Open failures are rethrown unchanged.
    SurfaceScanSummary scanRawSource(const std::string& path, const std::string& displayName, SurfaceScanMode mode,
                                     int gridCellCount, double rangeStartPercent, double rangeEndPercent,
                                     const std::set<std::string>& bootWholeDiskIDs, const Flag& isPaused = {},
                                     const Flag& shouldCancel = {}, const ProgressHandler& onProgress = {}) const;

    // The same over one byte range of the source as a source of its own (a partition the kernel made no
    // device of, read through its disk): the range percentages apply to `window`, the samples name offsets
    // on the source. A window that starts beyond the source's end is an empty source.
    SurfaceScanSummary scanRawSourceWindow(const std::string& path, SurfaceByteRange window,
                                           const std::string& displayName, SurfaceScanMode mode, int gridCellCount,
                                           double rangeStartPercent, double rangeEndPercent,
                                           const std::set<std::string>& bootWholeDiskIDs, const Flag& isPaused = {},
                                           const Flag& shouldCancel = {}, const ProgressHandler& onProgress = {}) const;

    // One bounded read pass over each of up to 256 sampled files, one file per cell.
    SurfaceScanSummary scanMountedVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                              std::int64_t maxFilesToSample, std::int64_t maxBytesPerFile,
                                              const Flag& isPaused = {}, const Flag& shouldCancel = {},
                                              const ProgressHandler& onProgress = {}) const;

    // Whether the files a file scan of `rootPath` sampling `maxFilesToSample` would read come to `bytes`,
    // counting at most `maxBytesPerFile` of each.
    static bool findsFilesToRead(const std::string& rootPath, std::int64_t maxFilesToSample,
                                 std::int64_t maxBytesPerFile, std::uint64_t bytes);

    // Every file under `rootPath` read completely, its chunks laid onto the grid by their place in
    // the whole byte stream.
    SurfaceScanSummary scanDeepVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                           int gridCellCount, std::optional<std::uint64_t> maxTotalBytes,
                                           const Flag& isPaused = {}, const Flag& shouldCancel = {},
                                           const ProgressHandler& onProgress = {}) const;

    static std::string exportCSV(const SurfaceScanSummary& summary, bool onlyProblematic);
    // Throws SurfaceScanError::mapNeedsRawScan for a summary of a file-based scan.
    static std::string exportDDRescueMapfile(const SurfaceScanSummary& summary);
    // Worst first: more bad blocks, then the more severe tier, then the larger latency.
    static std::vector<AffectedFileSummary> extractAffectedFiles(const SurfaceScanSummary& summary);
    static std::string exportAffectedFilesManifest(const SurfaceScanSummary& summary);

    // Reads the first 64 problematic blocks again, 1 to 5 times each: every unreadable range of a block
    // gets its own result (at most 512 in all), in scan order. A raw target that cannot be opened is an
    // error (the system's error, as std::system_error); a cancel, looked at before every read, returns the
    // blocks done in full.
    std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary, int passes,
                                                               const Flag& shouldCancel = {}) const;

private:
    SurfaceScanSummary scanWindow(int fd, SurfaceByteRange window, std::int64_t blockSize,
                                  const std::string& targetPath, const std::string& displayName, SurfaceScanMode mode,
                                  int gridCellCount, double rangeStartPercent, double rangeEndPercent,
                                  const Flag& isPaused, const Flag& shouldCancel,
                                  const ProgressHandler& onProgress) const;
    SurfaceScanSummary scanOpened(const std::string& path, const std::optional<SurfaceByteRange>& window,
                                  const std::string& displayName, SurfaceScanMode mode, int gridCellCount,
                                  double rangeStartPercent, double rangeEndPercent,
                                  const std::set<std::string>& bootWholeDiskIDs, const Flag& isPaused,
                                  const Flag& shouldCancel, const ProgressHandler& onProgress) const;

    const host::Clock* clock_;
};

}  // namespace drevon
