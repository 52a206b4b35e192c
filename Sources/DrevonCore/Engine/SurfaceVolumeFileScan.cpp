// The volume-file scan: one bounded, timed read pass over each of up to 256 sampled files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "DrevonCore/Engine/FailedReadNarrowing.hpp"
#include "DrevonCore/Engine/StoredStretches.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/SurfaceScanTally.hpp"
#include "DrevonCore/Engine/VolumeTreeWalk.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace drevon {
namespace {

// Applied after the collecting: a caller may sample more files, but the surplus is dropped and the
// folder then does not count as read in full.
constexpr std::size_t maxFilesRead = 256;
// Counts entries of every kind, folders included, so a tree with few usable files still ends the
// walk.
constexpr std::size_t maxEntriesExamined = 15000;
// Also the buffer's size, so no read may ask for more.
constexpr std::int64_t chunkSize = 256 * 1024;
constexpr std::int64_t smallestCandidate = 4096;
// A failed read is narrowed to the pages a file is read in.
constexpr std::uint64_t narrowedBlock = 4096;

struct Candidate {
    std::string path;
    std::int64_t stored;  // the bytes it keeps on the medium: its holes are not read
};

// What the walk found. Failed folders become cells of the scan, while unreadable ones are only
// counted in the summary.
struct Candidates {
    std::vector<Candidate> files;
    std::int64_t unreadableFolders = 0;
    std::vector<FailedFolder> failedFolders;
    bool everyFile = true;  // no file under the root was passed over, and the walk went to its end
};

// A file that could not be opened, or a folder that could not be listed: a bad block when the medium
// failed, a good sample without data when the system refused.
SurfaceBlockSample unopenedSample(std::size_t index, const std::string& path, int error) {
    SurfaceBlockSample sample;
    sample.index = static_cast<std::int64_t>(index);
    sample.filePath = path;
    // A nominal figure, as no read was timed; the tally takes it into its latency statistics like
    // a measured one.
    sample.latencyMs = 2;
    sample.tier = isMediumReadError(error) ? SurfaceLatencyTier::badBlock : SurfaceLatencyTier::good;
    // A refusal leaves the error code unset, so only failures of the medium carry one.
    if (isMediumReadError(error)) sample.errnoCode = error;
    return sample;
}

// Gathers files in walk order until a limit or a cancel ends the walk. It returns what it has by
// then, and `everyFile` tells whether something was left out.
Candidates collectCandidates(const std::string& rootPath, std::int64_t maxFiles,
                             const SurfaceLatencyScanner::Flag& isPaused,
                             const SurfaceLatencyScanner::Flag& shouldCancel) {
    Candidates found;
    std::size_t examined = 0;
    const auto walk = walkVolumeTree(rootPath, WalkOptions{}, [&](const std::filesystem::path& entry) {
        // Limits are tested on arrival at an entry: with `maxFiles` at 2, an entry after the
        // second file clears `everyFile`, even if it is a folder, while a tree ending there leaves
        // it true.
        if (!waitUnlessCancelled(isPaused, shouldCancel) || examined >= maxEntriesExamined ||
            static_cast<std::int64_t>(found.files.size()) >= maxFiles) {
            found.everyFile = false;
            return WalkStep::stop;
        }
        ++examined;
        const auto path = entry.string();
        if (isSkippedSystemPath(path)) {
            found.everyFile = false;
            return WalkStep::skipSubtree;
        }
        struct stat info {};
        // Folders, links and devices are passed without clearing `everyFile`, as they hold no file
        // data of their own to miss.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return WalkStep::proceed;
        // A regular file passed over here does clear it: one of 4095 bytes is left out, one of
        // 4096 is kept.
        if (::access(path.c_str(), R_OK) != 0 || info.st_size < smallestCandidate) {
            found.everyFile = false;
            return WalkStep::proceed;
        }
        // Holes are left out of the size, so the per-file cap and the planned total count stored
        // bytes alone.
        const auto stored = storedBytes(entry, static_cast<std::uint64_t>(info.st_size));
        if (stored == 0) return WalkStep::proceed;  // all holes: nothing on the medium to read
        found.files.push_back({path, static_cast<std::int64_t>(stored)});
        return WalkStep::proceed;
    });
    found.unreadableFolders = walk.unreadableFolders;
    found.failedFolders = walk.failedFolders;
    // A folder that was not listed may hold files the walk never saw.
    if (found.unreadableFolders > 0 || !found.failedFolders.empty()) found.everyFile = false;
    return found;
}

}  // namespace

// Applies the scan's own choice and caps without reading file contents. Files storing 10 MiB and 1
// MiB under a 4 MiB cap add up to 5 MiB, so the answer is true for `bytes` up to that. The empty
// flags mean it neither pauses nor cancels.
bool SurfaceLatencyScanner::findsFilesToRead(const std::string& rootPath, std::int64_t maxFilesToSample,
                                             std::int64_t maxBytesPerFile, std::uint64_t bytes) {
    const auto candidates = collectCandidates(rootPath, maxFilesToSample, {}, {}).files;
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < std::min(candidates.size(), maxFilesRead); ++i) {
        found += static_cast<std::uint64_t>(std::min(candidates[i].stored, maxBytesPerFile));
    }
    return found >= bytes;
}

// Reads the sampled files one after another and records one sample for each. A cancel after the
// collecting returns a summary of the files finished so far; the file being read at that moment is
// left out unless its failed read was already recorded.
SurfaceScanSummary SurfaceLatencyScanner::scanMountedVolumeFiles(const std::string& rootPath,
                                                                 const std::string& displayName,
                                                                 std::int64_t maxFilesToSample,
                                                                 std::int64_t maxBytesPerFile, const Flag& isPaused,
                                                                 const Flag& shouldCancel,
                                                                 const ProgressHandler& onProgress) const {
    auto found = collectCandidates(rootPath, maxFilesToSample, isPaused, shouldCancel);
    auto& candidates = found.files;
    const std::int64_t unreadableFolders = found.unreadableFolders;
    const auto& failedFolders = found.failedFolders;
    // Failed folders alone are enough to go on, since they are findings. A cancel before anything
    // was found also ends here.
    if (candidates.empty() && failedFolders.empty()) throw SurfaceScanError::noReadableFilesFound(rootPath);
    // A folder inside a volume is read in full when every file under it is read to its end.
    const bool volumeRoot = volumeRootedAt(rootPath).has_value();
    // Must be taken before the resize below, which hides that there were more files than are read.
    bool readEveryFile = found.everyFile && candidates.size() <= maxFilesRead;
    candidates.resize(std::min(candidates.size(), maxFilesRead));
    const std::size_t files = candidates.size();
    std::uint64_t plannedTotal = 0;
    for (const auto& c : candidates) plannedTotal += static_cast<std::uint64_t>(std::min(maxBytesPerFile, c.stored));
    // Folders the medium could not list take a cell each after the files': they are failed reads.
    const std::size_t cells = files + failedFolders.size();

    SurfaceScanTally tally(cells);
    pelorin::AlignedBuffer buffer(chunkSize, 4096);
    const auto start = clock_->now();
    auto lastProgress = start;

    // Builds a snapshot from the current totals, for progress and for the end alike. It captures
    // by reference, so each call sees the latest tally and `readEveryFile`.
    const auto summary = [&](bool final, bool cancelled) {
        // The floor keeps the average speed from dividing by zero on a very short scan.
        const double elapsed = std::max(secondsBetween(start, clock_->now()), 0.001);
        SurfaceScanSummary out;
        out.targetDisplayName = displayName;
        out.targetPath = rootPath;
        out.mode = SurfaceScanMode::volumeFiles;
        out.totalBytes = plannedTotal;
        out.totalCells = static_cast<std::int64_t>(cells);
        out.completedCells = tally.completed;
        out.rangeStartPercent = 0;
        out.rangeEndPercent = 100;
        tally.fill(out);
        out.scannedBytes = tally.scannedBytes;
        out.avgThroughputMBps = averageThroughputMBps(tally.scannedBytes, elapsed, tally.readSeconds);
        out.elapsedSeconds = elapsed;
        const auto remaining = static_cast<double>(static_cast<std::int64_t>(cells) - tally.completed);
        // Assumes the remaining cells take as long as the average so far: 4 of 10 cells in 2 s
        // leave 2 / 4 * 6 = 3 s.
        out.etaSeconds = final || tally.completed == 0 ? 0 : elapsed / static_cast<double>(tally.completed) * remaining;
        out.isCompleted = final && !cancelled;
        out.wasCancelled = cancelled;
        out.scannedAt = clock_->wallNow();
        if (unreadableFolders > 0) out.unreadableFolderCount = unreadableFolders;
        // Stays unset for a volume's root and for a scan that is running or cancelled, where the
        // answer would mean nothing.
        if (out.isCompleted && !volumeRoot) out.readWholeFolder = readEveryFile;
        return out;
    };

    // Already found, so a cancel while the files are read still reports them.
    for (std::size_t i = 0; i < failedFolders.size(); ++i) {
        tally.record(unopenedSample(files + i, failedFolders[i].path.string(), failedFolders[i].errorNumber),
                     files + i, 0, 0);
    }
    for (std::size_t i = 0; i < files; ++i) {
        if (!waitUnlessCancelled(isPaused, shouldCancel)) return summary(true, true);
        const auto& file = candidates[i];
        SurfaceBlockSample sample;
        sample.index = static_cast<std::int64_t>(i);
        sample.filePath = file.path;
        // The best tier to start from, because each chunk can only make it worse.
        sample.tier = SurfaceLatencyTier::excellent;
        std::uint64_t bytesRead = 0;
        double seconds = 0;

        // The path may have changed since the walk: O_NOFOLLOW refuses a link put in its place,
        // and O_NONBLOCK keeps a FIFO from blocking the open.
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        // The cache call is made only on an open descriptor, so the errno of a failed open is
        // still intact when the sample is built from it.
        const auto cacheMode = fd >= 0 ? host::disableCache(fd) : host::CacheMode::direct;
        std::optional<SurfaceByteRange> failedRead;  // the read that ended the file's
        if (fd < 0) {
            sample = unopenedSample(i, file.path, errno);
        } else {
            // Below any real latency, so the first chunk read always sets the range.
            double slowest = -1;
            const auto limit =
                static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::min(maxBytesPerFile, file.stored)));
            std::uint64_t offset = 0;  // in the file, past the holes skipped
            std::uint64_t stretchEnd = 0;
            // `bytesRead` counts data and `offset` is the place in the file. After 4 KiB of data
            // and a 1 MiB hole, the next read starts at 1 MiB + 4 KiB with `bytesRead` still at
            // 4096.
            while (bytesRead < limit) {
                if (!waitUnlessCancelled(isPaused, shouldCancel)) {
                    ::close(fd);
                    return summary(true, true);
                }
                if (offset >= stretchEnd) {
                    const auto stretch = nextStoredStretch(fd, offset);
                    // No stored data is left past this offset, so the file ends here even if the
                    // limit was not reached.
                    if (!stretch) break;
                    offset = stretch->offset;
                    stretchEnd = stretch->end();
                }
                // A 600 KiB limit within one stretch is read as 256, 256 and 88 KiB.
                const auto count = static_cast<std::int64_t>(
                    std::min<std::uint64_t>({limit - bytesRead, stretchEnd - offset, static_cast<std::uint64_t>(chunkSize)}));
                const auto before = clock_->now();
                const auto n = pelorin::RawSourceReader::preadUncached(fd, cacheMode, buffer.data(), count, offset, 0);
                // Saved at once, before the clock or a later call can change errno.
                const int error = errno;
                // The 10 µs floor keeps a read too quick for the clock from giving an endless
                // speed.
                const double chunkSeconds = std::max(secondsBetween(before, clock_->now()), 0.00001);
                const double latency = chunkSeconds * 1000;
                // The file's latency is that of its slowest chunk, a failed one included, not the
                // sum.
                sample.latencyMs = std::max(sample.latencyMs, latency);
                seconds += chunkSeconds;
                if (bytesRead == 0) sample.byteOffset = offset;
                if (n < 0) {
                    // The file is read no further.
                    failedRead = SurfaceByteRange{offset, static_cast<std::uint64_t>(count)};
                    sample.tier = SurfaceLatencyTier::badBlock;
                    sample.errnoCode = error;
                    sample.problemRange = failedRead;
                    break;
                }
                // The file ended sooner than its stored size promised, as when it was cut short
                // after the walk.
                if (n == 0) break;
                if (latency > slowest) {
                    slowest = latency;
                    sample.problemRange = SurfaceByteRange{offset, static_cast<std::uint64_t>(n)};
                }
                // One slow chunk is enough to set the tier of the whole file.
                sample.tier = std::max(sample.tier, classifySurfaceLatency(latency, false));
                bytesRead += static_cast<std::uint64_t>(n);
                // Advancing by what was returned lets a short read continue where it stopped.
                offset += static_cast<std::uint64_t>(n);
            }
        }
        // The per-file cap counts too: 4 MiB read of a file storing 10 MiB means the folder was
        // not read in full.
        if (bytesRead < static_cast<std::uint64_t>(file.stored)) readEveryFile = false;
        sample.byteLength = static_cast<std::int64_t>(bytesRead);
        // The slowest chunk's place is kept only for samples that qualify for the problematic
        // list.
        if (!isProblematic(sample.tier)) sample.problemRange.reset();
        sample.throughputMBps = seconds > 0 ? static_cast<double>(bytesRead) / bytesPerMB / seconds : 0;
        // Taken before recording, to tell afterwards whether the capped list accepted this sample.
        const auto listed = tally.problematicBlocks.size();
        tally.record(sample, i, bytesRead, seconds);

        auto now = clock_->now();
        if (failedRead) {
            // The failed read counts at once; narrowing it down to the blocks that failed may take long on a slow
            // medium, and names no time left meanwhile. The file's sample then names those blocks.
            if (onProgress) {
                auto out = summary(false, false);
                out.etaSeconds.reset();
                onProgress(out);
            }
            // Reuses the open descriptor and the buffer, so the file is closed only after this.
            const auto unreadable = unreadableBlocksOfFile(fd, cacheMode, buffer.data(), *failedRead, narrowedBlock,
                                                           [&] { return waitUnlessCancelled(isPaused, shouldCancel); });
            // The tally holds its own copies of the sample, so both the cell's and the listed one
            // are narrowed.
            narrowToUnreadable(tally.cellSamples.back(), unreadable);
            // With the list full, its last entry belongs to another file and must not be touched.
            if (tally.problematicBlocks.size() > listed) narrowToUnreadable(tally.problematicBlocks.back(), unreadable);
            now = clock_->now();
        }
        if (fd >= 0) ::close(fd);
        // A stop that ended the narrowing ends the scan, the last file's included.
        if (shouldCancel && shouldCancel()) return summary(true, true);
        // Reports at most about every 80 ms between files, but always after the last one.
        if (secondsBetween(lastProgress, now) >= 0.08 || i + 1 == files) {
            if (onProgress) onProgress(summary(false, false));
            lastProgress = now;
        }
    }
    // Reached directly when only failed folders were found; no progress is sent then.
    return summary(true, false);
}

}  // namespace drevon
