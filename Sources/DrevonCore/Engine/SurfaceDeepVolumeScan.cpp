// The deep volume scan: every local file under a folder read completely, each chunk laid onto the
// grid by its place in the whole byte stream, so the grid fills like a disk map.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "DrevonCore/Engine/FailedReadNarrowing.hpp"
#include "DrevonCore/Engine/StoredStretches.hpp"
#include "DrevonCore/Engine/SurfaceDeepScanPlan.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/SurfaceScanTally.hpp"
#include "DrevonCore/Engine/VolumeTreeWalk.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace drevon {

std::uint64_t expectedDeepScanBytes(std::optional<std::uint64_t> maxTotalBytes, std::uint64_t contentBytes) {
    const bool limited = maxTotalBytes && *maxTotalBytes != 0;
    return std::max<std::uint64_t>(limited ? std::min(*maxTotalBytes, contentBytes) : contentBytes, 1);
}

namespace {

constexpr std::int64_t chunkSize = 1024 * 1024;
// A failed read is narrowed to the pages a file is read in.
constexpr std::uint64_t narrowedBlock = 4096;
constexpr std::int64_t smallestFile = 512;
constexpr double tickInterval = 0.12;

// The scan passes over these, with everything below them.
bool isPassedOver(const std::filesystem::path& path) {
    return isSkippedSystemPath(path.string(), {"/.Spotlight-V100", "/.fseventsd"});
}

// The size of a file the scan reads; none for anything it does not read.
std::optional<std::uint64_t> readableFileSize(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < smallestFile) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

bool isRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What the scan will read: the bytes the files under its root keep on the medium, which a first walk adds up.
// Absent when cancelled during that walk.
std::optional<std::uint64_t> contentBytes(const std::string& rootPath,
                                                const SurfaceLatencyScanner::Flag& isPaused,
                                                const SurfaceLatencyScanner::Flag& shouldCancel) {
    std::uint64_t total = 0;
    bool cancelled = false;
    walkVolumeTree(rootPath, WalkOptions{}, [&](const std::filesystem::path& path) {
        if (!waitUnlessCancelled(isPaused, shouldCancel)) {
            cancelled = true;
            return WalkStep::stop;
        }
        if (isPassedOver(path)) return WalkStep::skipSubtree;
        if (const auto size = readableFileSize(path)) total += storedBytes(path, *size);
        return WalkStep::proceed;
    });
    if (cancelled) return std::nullopt;
    return total;
}

class DeepScan {
public:
    DeepScan(const host::Clock& clock, const std::string& rootPath, const std::string& displayName, int gridCellCount,
             std::optional<std::uint64_t> maxTotalBytes, const SurfaceLatencyScanner::Flag& isPaused,
             const SurfaceLatencyScanner::Flag& shouldCancel, const SurfaceLatencyScanner::ProgressHandler& onProgress)
        : clock_(clock), rootPath_(rootPath), displayName_(displayName),
          cells_(static_cast<std::size_t>(std::clamp(gridCellCount, 16, 512))), limit_(maxTotalBytes),
          isPaused_(isPaused), shouldCancel_(shouldCancel), onProgress_(onProgress),
          tiers_(cells_, SurfaceLatencyTier::untested), slots_(cells_), failed_(cells_), buffer_(chunkSize, 4096),
          start_(clock.now()), lastTick_(start_) {
        curve_.reserve(cells_);
    }

    SurfaceScanSummary run() {
        // The grid is laid over what the files add up to, a whole volume's too: its used space also holds the file
        // system's own records and the blocks kept for root, which no read of a file reaches, so a grid laid over
        // it would stay part empty after every file was read.
        isFolder_ = !volumeRootedAt(rootPath_);
        const auto content = contentBytes(rootPath_, isPaused_, shouldCancel_);
        if (!content) return summary(true, true);
        expected_ = expectedDeepScanBytes(limit_, *content);
        bool cancelled = false;
        const auto walk = walkVolumeTree(rootPath_, WalkOptions{}, [&](const std::filesystem::path& path) {
            if (!waitUnlessCancelled(isPaused_, shouldCancel_)) {
                cancelled = true;
                return WalkStep::stop;
            }
            if (isPassedOver(path)) return WalkStep::skipSubtree;
            switch (readFile(path)) {
                case Outcome::cancelled: cancelled = true; return WalkStep::stop;
                case Outcome::limitReached: leftUnread_ = true; return WalkStep::stop;
                case Outcome::done: return WalkStep::proceed;
            }
            return WalkStep::proceed;
        });
        if (!walk.started) throw SurfaceScanError::noReadableFilesFound(rootPath_);
        // A folder the medium could not list is a failed read like any other.
        for (const auto& folder : walk.failedFolders) {
            markBad(sampleOf(cellOf(position_), 0, 0, 1000, 0, SurfaceLatencyTier::badBlock, folder.errorNumber,
                             folder.path.string(), std::nullopt));
        }
        if (!cancelled && filesScanned_ == 0 && walk.failedFolders.empty()) {
            throw SurfaceScanError::noReadableFilesFound(rootPath_);
        }
        unreadableFolders_ = walk.unreadableFolders;
        if (unreadableFolders_ > 0 || !walk.failedFolders.empty()) leftUnread_ = true;
        return summary(true, cancelled);
    }

private:
    enum class Outcome { done, cancelled, limitReached };

    std::size_t cellOf(std::uint64_t bytes) const {
        const double cell = std::floor(static_cast<double>(bytes) / static_cast<double>(expected_) *
                                       static_cast<double>(cells_));
        return static_cast<std::size_t>(std::min(static_cast<double>(cells_ - 1), std::max(cell, 0.0)));
    }

    // A sample of cell `cell` in `path`; `problem` is the read a re-check reads again.
    static SurfaceBlockSample sampleOf(std::size_t cell, std::uint64_t offset, std::int64_t length, double latency,
                                       double throughput, SurfaceLatencyTier tier, std::optional<std::int32_t> errnoCode,
                                       std::optional<std::string> path, std::optional<SurfaceByteRange> problem) {
        SurfaceBlockSample sample;
        sample.index = static_cast<std::int64_t>(cell);
        sample.byteOffset = offset;
        sample.byteLength = length;
        sample.latencyMs = latency;
        sample.throughputMBps = throughput;
        sample.tier = tier;
        sample.errnoCode = errnoCode;
        sample.filePath = std::move(path);
        if (isProblematic(tier)) sample.problemRange = problem;
        return sample;
    }

    // Every failed read keeps its own sample and counts, however many share a cell. Returns whether the sample
    // is also among the problematic blocks listed (their list is bounded).
    bool markBad(SurfaceBlockSample sample) {
        const auto cell = static_cast<std::size_t>(sample.index);
        tiers_[cell] = SurfaceLatencyTier::badBlock;
        failed_[cell].push_back(sample);
        const auto listed = problematic_.size();
        appendProblematic(problematic_, sample);
        return problematic_.size() > listed;
    }


    // The first byte of the stream that lies in `cell`; the last cell takes everything from its start on.
    std::uint64_t cellStart(std::size_t cell) const {
        if (cell == 0) return 0;
        auto at = static_cast<std::uint64_t>(
            std::ceil(static_cast<double>(cell) * static_cast<double>(expected_) / static_cast<double>(cells_)));
        while (cellOf(at) < cell) ++at;
        while (at > 0 && cellOf(at - 1) >= cell) --at;
        return at;
    }

    // The cells the bytes [begin, end) of the stream cover get `sample`'s tier where it is worse. Each keeps
    // the part of the read that lies in it, so a cell names its own bytes.
    void rateCells(std::uint64_t begin, std::uint64_t end, const SurfaceBlockSample& sample) {
        const auto last = cellOf(std::max(begin, end - 1));
        for (auto cell = cellOf(begin); cell <= last; ++cell) {
            if (sample.tier <= tiers_[cell]) continue;
            const auto from = std::max(begin, cellStart(cell));
            const auto to = cell == last ? end : std::min(end, cellStart(cell + 1));
            tiers_[cell] = sample.tier;
            slots_[cell] = sample;
            slots_[cell]->index = static_cast<std::int64_t>(cell);
            slots_[cell]->byteOffset = sample.byteOffset + (from - begin);
            slots_[cell]->byteLength = static_cast<std::int64_t>(to - from);
        }
    }

    Outcome readFile(const std::filesystem::path& file) {
        const auto size = readableFileSize(file);
        if (!size) {
            if (isRegularFile(file)) leftUnread_ = true;  // too small to be read
            return Outcome::done;
        }
        const std::string path = file.string();
        currentName_ = file.filename().string();
        // The file's place in the stream; the next file starts after all of it, even after a failed read,
        // so every file keeps the place the first walk gave it.
        const std::uint64_t fileStart = position_;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            const int error = errno;
            if (isMediumReadError(error)) {
                markBad(sampleOf(cellOf(fileStart), 0, static_cast<std::int64_t>(*size), 1000, 0,
                                 SurfaceLatencyTier::badBlock, error, path, std::nullopt));
                ++filesScanned_;
            }
            leftUnread_ = true;
            position_ = fileStart + *size;
            return Outcome::done;
        }
        // Only what the file keeps on the medium is read and laid on the grid: its holes hold no sector.
        const auto stored = storedBytes(fd);
        const auto cacheMode = host::disableCache(fd);
        auto worst = SurfaceLatencyTier::excellent;
        double fileMaxLatency = 0;
        SurfaceByteRange slowestChunk;
        std::uint64_t offset = 0;    // in the file
        std::uint64_t taken = 0;     // of the stored bytes: the place in the stream reached
        std::uint64_t stretchEnd = 0;
        bool limitReached = false;
        while (true) {
            if (!waitUnlessCancelled(isPaused_, shouldCancel_)) {
                ::close(fd);
                return Outcome::cancelled;
            }
            if (offset >= stretchEnd) {
                const auto stretch = nextStoredStretch(fd, offset);
                if (!stretch) break;
                offset = stretch->offset;
                stretchEnd = stretch->end();
            }
            auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(stretchEnd - offset, chunkSize));
            if (limit_) {
                if (scanned_ >= *limit_) {
                    limitReached = true;
                    break;
                }
                count = static_cast<std::int64_t>(std::min<std::uint64_t>(*limit_ - scanned_, count));
            }
            const auto before = clock_.now();
            const auto n = pelorin::RawSourceReader::preadUncached(fd, cacheMode, buffer_.data(), count, offset, 0);
            const int error = errno;
            double seconds = secondsBetween(before, clock_.now());
            double latency = seconds * 1000;
            if (seconds < 0.00001) {
                seconds = 0.00001;
                latency = 0.01;
            }
            readSeconds_ += seconds;
            if (n < 0) {
                // The file is read no further. The failed read counts at once; narrowing it down to the blocks
                // that failed may take long on a slow medium, and names no time left meanwhile.
                const SurfaceByteRange failed{offset, static_cast<std::uint64_t>(count)};
                const auto cell = cellOf(fileStart + taken);
                const bool listed = markBad(sampleOf(cell, offset, count, latency, 0, SurfaceLatencyTier::badBlock,
                                                     error, path, failed));
                if (onProgress_) {
                    auto out = summary(false, false);
                    out.etaSeconds.reset();
                    onProgress_(out);
                }
                const auto unreadable = unreadableBlocksOfFile(
                    fd, cacheMode, buffer_.data(), failed, narrowedBlock,
                    [this] { return waitUnlessCancelled(isPaused_, shouldCancel_); });
                for (auto* sample : {&failed_[cell].back(), listed ? &problematic_.back() : nullptr}) {
                    if (sample == nullptr) continue;
                    narrowToUnreadable(*sample, unreadable);
                    sample->byteOffset = unreadable.front().offset;
                    sample->byteLength = static_cast<std::int64_t>(unreadable.front().length);
                }
                ::close(fd);
                ++filesScanned_;
                leftUnread_ = true;
                position_ = fileStart + std::max(stored, taken);
                // A stop that ended the narrowing ends the scan, the last file's included.
                return shouldCancel_ && shouldCancel_() ? Outcome::cancelled : Outcome::done;
            }
            if (n == 0) break;
            scanned_ += static_cast<std::uint64_t>(n);
            // Large chunks are rated per 256 KiB, so chunk size does not decide the tier.
            if (n >= 262144) latency /= static_cast<double>(n) / 262144.0;
            const auto tier = classifySurfaceLatency(latency, false);
            ++chunks_;
            worst = std::max(worst, tier);
            const SurfaceByteRange chunk{offset, static_cast<std::uint64_t>(n)};
            if (latency > fileMaxLatency) slowestChunk = chunk;
            fileMaxLatency = std::max(fileMaxLatency, latency);
            lastThroughput_ = static_cast<double>(n) / bytesPerMB / seconds;
            windowBytes_ += static_cast<std::uint64_t>(n);
            windowSeconds_ += seconds;
            rateCells(fileStart + taken, fileStart + taken + chunk.length,
                      sampleOf(0, offset, n, latency, lastThroughput_, tier, std::nullopt, path, chunk));
            offset += static_cast<std::uint64_t>(n);
            taken += static_cast<std::uint64_t>(n);
            position_ = fileStart + taken;
            latencySum_ += latency;
            minLatency_ = std::min(minLatency_, latency);
            maxLatency_ = std::max(maxLatency_, latency);

            const auto now = clock_.now();
            if (secondsBetween(lastTick_, now) >= tickInterval) {
                addCurvePoint(curve_);
                windowBytes_ = 0;
                windowSeconds_ = 0;
                if (onProgress_) onProgress_(summary(false, false));
                lastTick_ = now;
            }
        }
        ::close(fd);
        ++filesScanned_;
        position_ = fileStart + (limitReached ? taken : std::max(stored, taken));
        if (isProblematic(worst)) {
            appendProblematic(problematic_, sampleOf(cellOf(fileStart), 0, static_cast<std::int64_t>(taken),
                                                     fileMaxLatency, lastThroughput_, worst, std::nullopt, path,
                                                     slowestChunk));
        }
        return limitReached ? Outcome::limitReached : Outcome::done;
    }

    // A point of the curve is the mean speed of the reads since the point before, so the curve's peak is never
    // below the scan's average speed. The curve holds at most one point per cell.
    void addCurvePoint(std::vector<double>& curve) const {
        if (!(windowSeconds_ > 0)) return;
        const double point = static_cast<double>(windowBytes_) / bytesPerMB / windowSeconds_;
        if (curve.size() < cells_) {
            curve.push_back(point);
        } else {
            curve.back() = point;
        }
    }

    SurfaceScanSummary summary(bool final, bool cancelled) const {
        const double elapsed = std::max(secondsBetween(start_, clock_.now()), 0.001);
        const double averageMBps = averageThroughputMBps(scanned_, elapsed, readSeconds_);
        SurfaceScanSummary out;
        out.targetDisplayName = displayName_;
        out.targetPath = rootPath_;
        out.mode = SurfaceScanMode::deepVolumeFiles;
        // A stopped scan keeps the total it planned, so its figures say how far it got.
        if (final && !cancelled) {
            out.totalBytes = std::max<std::uint64_t>(scanned_, 1);
        } else {
            out.totalBytes = final ? std::max(expected_, position_) : std::max(expected_, position_ + chunkSize);
        }
        out.scannedBytes = scanned_;
        out.totalCells = static_cast<std::int64_t>(cells_);
        out.rangeStartPercent = 0;
        out.rangeEndPercent = 100;
        out.cellTiers = tiers_;
        std::array<std::int64_t, 6> counts{};
        std::vector<double> latencies;
        latencies.reserve(cells_);
        std::int64_t tested = 0;
        const auto add = [&](const SurfaceBlockSample& sample) {
            ++counts[static_cast<std::size_t>(sample.tier) - 1];
            out.cellSamples.push_back(sample);
            latencies.push_back(sample.latencyMs);
        };
        for (std::size_t cell = 0; cell < cells_; ++cell) {
            const auto tier = tiers_[cell];
            if (tier == SurfaceLatencyTier::untested) continue;
            ++tested;
            if (!failed_[cell].empty()) {
                for (const auto& sample : failed_[cell]) add(sample);
            } else {
                add(slots_[cell] ? *slots_[cell]
                                 : sampleOf(cell, 0, 0, 0, averageMBps, tier, std::nullopt, std::nullopt, std::nullopt));
            }
        }
        // Cells the files never reached stay untested, also in a finished scan.
        out.completedCells = tested;
        out.throughputCurveMBps = curve_;
        // The reads since the last tick close the curve of a scan that ended.
        if (final) addCurvePoint(out.throughputCurveMBps);
        fillDerivedFigures(out, counts, SurfaceScanSummary::computeLatencyPercentiles(latencies),
                           out.throughputCurveMBps);
        out.minLatencyMs = chunks_ > 0 ? minLatency_ : 0;
        out.maxLatencyMs = maxLatency_;
        out.avgLatencyMs = chunks_ > 0 ? latencySum_ / static_cast<double>(chunks_) : 0;
        out.currentThroughputMBps = lastThroughput_;
        out.avgThroughputMBps = averageMBps;
        out.elapsedSeconds = elapsed;
        if (final) {
            out.etaSeconds = 0;
        } else if (scanned_ > static_cast<std::uint64_t>(chunkSize) && averageMBps > 0.1 &&
                   out.totalBytes > position_) {
            out.etaSeconds = static_cast<double>(out.totalBytes - position_) / bytesPerMB / averageMBps;
        }
        out.problematicBlocks = problematic_;
        out.scannedFilesCount = filesScanned_;
        if (unreadableFolders_ > 0) out.unreadableFolderCount = unreadableFolders_;
        if (final && !cancelled && isFolder_) out.readWholeFolder = !leftUnread_;
        out.currentItemLabel = final ? std::string() : currentName_;
        out.isCompleted = final && !cancelled;
        out.wasCancelled = cancelled;
        out.scannedAt = clock_.wallNow();
        return out;
    }

    const host::Clock& clock_;
    const std::string& rootPath_;
    const std::string& displayName_;
    std::size_t cells_;
    std::optional<std::uint64_t> limit_;
    const SurfaceLatencyScanner::Flag& isPaused_;
    const SurfaceLatencyScanner::Flag& shouldCancel_;
    const SurfaceLatencyScanner::ProgressHandler& onProgress_;
    std::uint64_t expected_ = 1;
    std::vector<SurfaceLatencyTier> tiers_;
    std::vector<std::optional<SurfaceBlockSample>> slots_;      // each cell's worst read that did not fail
    std::vector<std::vector<SurfaceBlockSample>> failed_;       // each cell's failed reads
    std::vector<double> curve_;
    std::vector<SurfaceBlockSample> problematic_;
    pelorin::AlignedBuffer buffer_;
    std::uint64_t scanned_ = 0;   // bytes read
    std::uint64_t position_ = 0;  // place in the stream of every file's stored bytes, read or not
    std::int64_t filesScanned_ = 0;
    std::int64_t unreadableFolders_ = 0;
    bool isFolder_ = false;    // a folder inside a volume, not a volume's root
    bool leftUnread_ = false;  // some file under the root was not read in full
    std::int64_t chunks_ = 0;
    double readSeconds_ = 0;      // every read, failed ones too
    std::uint64_t windowBytes_ = 0;  // read since the curve's last point
    double windowSeconds_ = 0;
    double latencySum_ = 0;
    double minLatency_ = std::numeric_limits<double>::max();
    double maxLatency_ = 0;
    double lastThroughput_ = 0;
    std::string currentName_;
    host::Clock::MonotonicTime start_;
    host::Clock::MonotonicTime lastTick_;
};

}  // namespace

SurfaceScanSummary SurfaceLatencyScanner::scanDeepVolumeFiles(const std::string& rootPath,
                                                              const std::string& displayName, int gridCellCount,
                                                              std::optional<std::uint64_t> maxTotalBytes,
                                                              const Flag& isPaused, const Flag& shouldCancel,
                                                              const ProgressHandler& onProgress) const {
    return DeepScan(*clock_, rootPath, displayName, gridCellCount, maxTotalBytes, isPaused, shouldCancel, onProgress)
        .run();
}

}  // namespace drevon
