#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

#include "DrevonCore/Engine/FailedReadNarrowing.hpp"
#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/SurfaceScanGeometry.hpp"
#include "DrevonCore/Engine/SurfaceScanTally.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace drevon {
namespace {

constexpr double minReadSeconds = 0.00001;
constexpr std::uint64_t sectorBytes = 512;
constexpr double cellProgressInterval = 0.08;
constexpr double chunkProgressInterval = 0.15;

// The partial cell of a whole-cell scan, as a live summary shows it.
struct LiveCell {
    std::uint64_t bytes = 0;
    double latency = 0;
    double lastChunkLatency = 0;
    double lastChunkMBps = 0;
    double seconds = 0;
    std::uint64_t pos = 0;
};

// One cell's outcome before it becomes a sample.
struct CellReading {
    SurfaceLatencyTier tier = SurfaceLatencyTier::excellent;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::uint64_t timedBytes = 0;  // what the timed reads delivered; bytes found while narrowing a failure are not
    double latency = 0;
    double seconds = 0;
    std::optional<std::int32_t> errnoCode;
    SurfaceByteRange covered;                   // every byte the cell's reads reached
    std::vector<SurfaceByteRange> unreadable;   // bytes whose reads failed, block-exact
    std::optional<SurfaceByteRange> worstRead;  // the first failed read, or else the slowest one
};

// The descriptor without O_DIRECT for as long as this lives, then with its flags as they were.
class BufferedReads {
public:
    explicit BufferedReads(int fd) : fd_(fd), savedFlags_(::fcntl(fd, F_GETFL)) {
        if (savedFlags_ >= 0) ::fcntl(fd, F_SETFL, savedFlags_ & ~O_DIRECT);
    }
    ~BufferedReads() {
        if (savedFlags_ >= 0) ::fcntl(fd_, F_SETFL, savedFlags_);
    }
    BufferedReads(const BufferedReads&) = delete;
    BufferedReads& operator=(const BufferedReads&) = delete;

private:
    int fd_;
    int savedFlags_;
};

class RawScan {
public:
    RawScan(const host::Clock& clock, int fd, host::CacheMode cacheMode, std::int64_t callerBlockSize,
            std::uint64_t totalBytes, const SurfaceScanGeometry& geometry, SurfaceScanMode mode,
            const std::string& targetPath, const std::string& displayName,
            const SurfaceLatencyScanner::Flag& isPaused, const SurfaceLatencyScanner::Flag& shouldCancel,
            const SurfaceLatencyScanner::ProgressHandler& onProgress)
        : clock_(clock), fd_(fd), callerBlockSize_(callerBlockSize), g_(geometry), mode_(mode),
          targetPath_(targetPath), displayName_(displayName), isPaused_(isPaused), shouldCancel_(shouldCancel),
          onProgress_(onProgress), cacheMode_(cacheMode), buffer_(geometry.readSize, bufferAlignment(geometry.block)),
          narrowsToSectors_(geometry.block > sectorBytes && !pelorin::RawSourceReader::isDevice(fd)),
          tally_(geometry.cells), rng_(totalBytes ^ 0x517CC1B727220A95ULL),
          reportedTotal_(readsWholeCells(mode) ? geometry.rangeLength : totalBytes), start_(clock.now()),
          lastProgress_(start_) {}

    SurfaceScanSummary run() {
        for (std::size_t step = 0; step < g_.cells; ++step) {
            if (!mayRead()) return summary(true, true, nullptr);
            const std::size_t cell = g_.cellAt(step, mode_);
            const auto reading = readsWholeCells(mode_) ? readWholeCell(cell) : std::optional(readOnce(cell));
            if (!reading) return summary(true, true, nullptr);
            record(cell, *reading);
            const auto now = clock_.now();
            if (secondsBetween(lastProgress_, now) >= cellProgressInterval || step + 1 == g_.cells) {
                if (onProgress_) onProgress_(summary(false, false, nullptr));
                lastProgress_ = now;
            }
        }
        return summary(true, false, nullptr);
    }

private:
    static std::size_t bufferAlignment(std::uint64_t block) {
        const bool powerOfTwo = (block & (block - 1)) == 0;
        return powerOfTwo ? std::max<std::size_t>(4096, block) : 4096;
    }

    // Bytes read (negative on failure) and the seconds it took, with errno when it failed. A read
    // of 0 bytes is a short read (the source ended early), not a failure.
    struct TimedRead {
        std::int64_t result;
        double seconds;
        std::optional<std::int32_t> errnoCode;
    };

    // Asked before every read of the medium, the block-by-block reads of a failed one too, so that a pause
    // or a stop never waits for a failing stretch to be settled. Waits while paused; false once stopped.
    bool mayRead() {
        if (!stopped_) stopped_ = !waitUnlessCancelled(isPaused_, shouldCancel_);
        return !stopped_;
    }

    std::int64_t read(std::uint64_t count, std::uint64_t offset) {
        return pelorin::RawSourceReader::preadUncached(fd_, cacheMode_, buffer_.data(),
                                                       static_cast<std::int64_t>(count), offset, callerBlockSize_);
    }

    TimedRead timedRead(std::uint64_t count, std::uint64_t offset) {
        errno = 0;
        const auto before = clock_.now();
        const std::int64_t n = read(count, offset);
        const int error = errno;
        const double seconds = secondsBetween(before, clock_.now());
        std::optional<std::int32_t> kept;
        if (n < 0) kept = error != 0 ? error : EIO;
        return {n, seconds, kept};
    }

    // Reads the range of a failed read again in halves, down to single blocks, to find exactly which
    // bytes cannot be read. Returns the bytes that could; the others are added to `unreadable`. A stop ends
    // it part way (`stopped_`).
    std::uint64_t locateUnreadable(SurfaceByteRange range, std::vector<SurfaceByteRange>& unreadable) {
        FailedReadNarrowing narrowing{
            .block = g_.block,
            .read = [this](SurfaceByteRange part) { return read(part.length, part.offset); },
            .mayRead = [this] { return mayRead(); },
            .failedBlock = {}};
        if (narrowsToSectors_) {
            narrowing.failedBlock = [this](SurfaceByteRange block, std::vector<SurfaceByteRange>& unreadable) {
                if (block.length > sectorBytes) return locateUnreadableSectors(block, unreadable);
                appendRange(unreadable, block);
                return std::uint64_t{0};
            };
        }
        return narrowing.locate(range, unreadable);
    }

    // A file's block is only the size its file system reads in; the medium below it may fail sector by
    // sector, as a device's does. Each sector of a failed block is read on its own: uncached where the
    // descriptor allows reads that small, else through the file cache with its pages dropped again.
    std::uint64_t locateUnreadableSectors(SurfaceByteRange range, std::vector<SurfaceByteRange>& unreadable) {
        std::uint64_t good = 0;
        for (std::uint64_t at = range.offset; at < range.end() && mayRead(); at += sectorBytes) {
            const auto count = std::min(sectorBytes, range.end() - at);
            auto n = pelorin::RawSourceReader::preadUncached(fd_, cacheMode_, buffer_.data(),
                                                            static_cast<std::int64_t>(count), at, sectorBytes);
            if (n < 0 && errno == EINVAL && cacheMode_ == host::CacheMode::direct) {
                const BufferedReads buffered(fd_);
                n = pelorin::RawSourceReader::preadUncached(fd_, host::CacheMode::dropAfterUse, buffer_.data(),
                                                           static_cast<std::int64_t>(count), at, sectorBytes);
            }
            if (n < 0) {
                appendRange(unreadable, {at, count});
            } else {
                good += static_cast<std::uint64_t>(n);
            }
        }
        return good;
    }

    // A failed read whose narrowing a stop ended part way is kept whole: which of its blocks read is not known.
    static void keepWhole(std::vector<SurfaceByteRange>& unreadable, std::size_t before, SurfaceByteRange failed) {
        unreadable.resize(before);
        appendRange(unreadable, failed);
    }

    // A read that failed counts even when a stop ended its narrowing: it is a failed read, kept as such.
    CellReading readOnce(std::size_t cell) {
        std::uint64_t offset = g_.cellStart(cell);
        if (mode_ == SurfaceScanMode::randomSeek) {
            const std::uint64_t blocks = std::max<std::uint64_t>(1, g_.rangeLength / g_.block);
            offset = std::min(g_.lo + g_.block * (nextRandom(rng_) % blocks), g_.lastBlockStart());
        }
        const std::uint64_t count = std::min(g_.hi - offset, g_.readSize);
        const auto read = timedRead(count, offset);
        CellReading reading;
        reading.seconds = std::max(read.seconds, minReadSeconds);
        reading.latency = reading.seconds * 1000;
        reading.tier = classifySurfaceLatency(reading.latency, read.result < 0);
        reading.offset = offset;
        reading.worstRead = SurfaceByteRange{offset, count};
        if (read.result < 0) {
            reading.errnoCode = read.errnoCode;
            reading.covered = {offset, count};
            reportFailedRead(cell, nullptr);
            locateUnreadable({offset, count}, reading.unreadable);
            if (stopped_) keepWhole(reading.unreadable, 0, {offset, count});
        } else {
            reading.bytes = static_cast<std::uint64_t>(read.result);
            reading.timedBytes = reading.bytes;
            reading.covered = {offset, reading.bytes};
        }
        return reading;
    }

    // Absent when cancelled inside the cell before any of its reads failed; the unfinished cell is then not counted.
    // A cell with a failed read counts with what was read of it, a stop during the narrowing of the read too.
    std::optional<CellReading> readWholeCell(std::size_t cell) {
        const std::uint64_t begin = g_.cellStart(cell);
        const std::uint64_t end = g_.cellEnd(cell);
        CellReading reading;
        reading.offset = begin;
        reading.covered = {begin, 0};
        if (begin >= end) return reading;

        LiveCell live;
        live.pos = begin;
        bool failed = false;
        double slowest = -1;
        while (live.pos < end) {
            if (!mayRead()) {
                if (!failed) return std::nullopt;
                break;
            }
            const std::uint64_t count = std::min(end - live.pos, g_.readSize);
            const auto read = timedRead(count, live.pos);
            double seconds = read.seconds;
            double latency = seconds * 1000;
            if (seconds < minReadSeconds) {
                seconds = minReadSeconds;
                latency = 0.01;
            }
            if (read.result == 0) break;  // the source ends before its reported size
            if (read.result > 0) {
                const auto n = static_cast<std::uint64_t>(read.result);
                latency /= std::max(static_cast<double>(n) / bytesPerMB, 1.0);
                const auto tier = classifySurfaceLatency(latency, false);
                if (tier > reading.tier) {
                    reading.tier = tier;
                    reading.offset = live.pos;
                }
                if (!failed && latency > slowest) {
                    slowest = latency;
                    reading.worstRead = SurfaceByteRange{live.pos, n};
                }
                reading.bytes += n;
                reading.timedBytes += n;
                live.pos += n;
                live.lastChunkMBps = static_cast<double>(n) / bytesPerMB / seconds;
            } else {
                if (SurfaceLatencyTier::badBlock > reading.tier) {
                    reading.tier = SurfaceLatencyTier::badBlock;
                    reading.offset = live.pos;
                    reading.errnoCode = read.errnoCode;
                }
                if (!failed) {
                    reading.worstRead = SurfaceByteRange{live.pos, count};
                    reportFailedRead(cell, &live);
                }
                failed = true;
                // The whole chunk is settled here, block by block, so the scan goes on after it.
                const auto before = reading.unreadable.size();
                const auto good = locateUnreadable({live.pos, count}, reading.unreadable);
                if (stopped_) {
                    keepWhole(reading.unreadable, before, {live.pos, count});
                } else {
                    reading.bytes += good;
                }
                live.pos += count;
                live.lastChunkMBps = 0;
            }
            reading.latency = std::max(reading.latency, latency);
            reading.seconds += seconds;
            live.bytes = reading.bytes;
            live.seconds = reading.seconds;
            live.latency = reading.latency;
            live.lastChunkLatency = latency;

            const auto now = clock_.now();
            if (secondsBetween(lastProgress_, now) >= chunkProgressInterval) {
                tally_.cellTiers[cell] = reading.tier;
                const auto failing = failed ? std::optional(cell) : std::nullopt;
                if (onProgress_) onProgress_(summary(false, false, &live, failing));
                lastProgress_ = now;
            }
        }
        reading.covered.length = live.pos - begin;
        return reading;
    }

    void record(std::size_t cell, const CellReading& reading) {
        // Only what the timed reads read, over their time: the good blocks of a failed chunk were read untimed,
        // and counting them would make a failing spot the fastest of the scan.
        const double throughput =
            reading.seconds > 0 ? static_cast<double>(reading.timedBytes) / bytesPerMB / reading.seconds : 0;
        SurfaceBlockSample sample;
        sample.index = static_cast<std::int64_t>(cell);
        sample.byteOffset = reading.offset;
        sample.byteLength = static_cast<std::int64_t>(std::max(g_.block, reading.bytes));
        sample.latencyMs = reading.latency;
        sample.throughputMBps = throughput;
        sample.tier = reading.tier;
        sample.errnoCode = reading.errnoCode;
        sample.readRange = reading.covered;
        if (!reading.unreadable.empty()) sample.unreadableRanges = reading.unreadable;
        if (isProblematic(reading.tier)) {
            // The failing blocks themselves when the failure could be narrowed down, else the read.
            sample.problemRange = reading.unreadable.empty() ? reading.worstRead : reading.unreadable.front();
        }
        tally_.record(sample, cell, reading.bytes, reading.seconds);
    }

    // A failed read may take long to narrow down to its blocks on a slow medium: the scan says at once that the cell
    // fails, and names no time left until the narrowing is over.
    void reportFailedRead(std::size_t cell, const LiveCell* live) {
        if (!onProgress_) return;
        auto out = summary(false, false, live, cell);
        out.etaSeconds.reset();
        onProgress_(out);
        lastProgress_ = clock_.now();
    }

    // `failingCell`: the cell being read, whose read already failed; it counts as a bad block before it is recorded.
    SurfaceScanSummary summary(bool final, bool cancelled, const LiveCell* live,
                               std::optional<std::size_t> failingCell = std::nullopt) const {
        const auto now = clock_.now();
        const double elapsed = std::max(secondsBetween(start_, now), 0.001);
        SurfaceScanSummary out;
        out.targetDisplayName = displayName_;
        out.targetPath = targetPath_;
        out.mode = mode_;
        out.totalCells = static_cast<std::int64_t>(g_.cells);
        out.completedCells = tally_.completed;
        out.rangeStartPercent = g_.startPercent;
        out.rangeEndPercent = g_.endPercent;
        tally_.fill(out);
        out.totalBytes = reportedTotal_;
        out.scannedBytes = tally_.scannedBytes;
        out.avgThroughputMBps = averageThroughputMBps(tally_.scannedBytes, elapsed, tally_.readSeconds);
        out.elapsedSeconds = elapsed;
        out.isCompleted = final && !cancelled;
        out.wasCancelled = cancelled;
        out.scannedAt = clock_.wallNow();
        if (final) {
            out.etaSeconds = 0;
        } else if (live == nullptr) {
            const auto remaining = static_cast<double>(static_cast<std::int64_t>(g_.cells) - tally_.completed);
            out.etaSeconds = tally_.completed > 0 ? elapsed / static_cast<double>(tally_.completed) * remaining : 0;
        } else {
            applyLiveCell(out, *live, elapsed);
        }
        if (failingCell) {
            out.cellTiers[*failingCell] = SurfaceLatencyTier::badBlock;
            ++out.badBlockCount;
        }
        return out;
    }

    void applyLiveCell(SurfaceScanSummary& out, const LiveCell& live, double elapsed) const {
        const std::uint64_t soFar = tally_.scannedBytes + live.bytes;
        out.totalBytes = g_.rangeLength;
        out.scannedBytes = soFar;
        out.throughputCurveMBps.push_back(live.lastChunkMBps);
        const auto zones = SurfaceScanSummary::computeOuterInnerZoneSpeeds(out.throughputCurveMBps);
        out.outerZoneAvgMBps = zones.outer;
        out.innerZoneAvgMBps = zones.inner;
        out.minLatencyMs = std::min(tally_.minLatency, live.lastChunkLatency);
        out.avgLatencyMs = tally_.completed > 0 ? tally_.latencySum / static_cast<double>(tally_.completed)
                                                : live.lastChunkLatency;
        out.maxLatencyMs = std::max(tally_.maxLatency, live.latency);
        out.currentThroughputMBps = live.lastChunkMBps;
        out.avgThroughputMBps = averageThroughputMBps(soFar, elapsed, tally_.readSeconds + live.seconds);
        if (out.avgThroughputMBps > 0.1) {
            const std::uint64_t left = g_.rangeLength > soFar ? g_.rangeLength - soFar : 0;
            out.etaSeconds = static_cast<double>(left) / bytesPerMB / out.avgThroughputMBps;
        }
        out.currentItemLabel = fmt::format("LBA {} (0x{:X})", live.pos / 512, live.pos);
    }

    const host::Clock& clock_;
    int fd_;
    std::int64_t callerBlockSize_;
    SurfaceScanGeometry g_;
    SurfaceScanMode mode_;
    const std::string& targetPath_;
    const std::string& displayName_;
    const SurfaceLatencyScanner::Flag& isPaused_;
    const SurfaceLatencyScanner::Flag& shouldCancel_;
    const SurfaceLatencyScanner::ProgressHandler& onProgress_;
    host::CacheMode cacheMode_;
    pelorin::AlignedBuffer buffer_;
    bool narrowsToSectors_;
    bool stopped_ = false;
    SurfaceScanTally tally_;
    std::uint64_t rng_;
    std::uint64_t reportedTotal_;
    host::Clock::MonotonicTime start_;
    host::Clock::MonotonicTime lastProgress_;
};

}  // namespace

SurfaceLatencyScanner::SurfaceLatencyScanner() : clock_(&host::SystemClock::shared()) {}

SurfaceLatencyScanner::SurfaceLatencyScanner(const host::Clock& clock) : clock_(&clock) {}

SurfaceScanSummary SurfaceLatencyScanner::scanOpenFileDescriptor(
    int fd, std::uint64_t totalBytes, std::int64_t blockSize, const std::string& targetPath,
    const std::string& displayName, SurfaceScanMode mode, int gridCellCount, double rangeStartPercent,
    double rangeEndPercent, const Flag& isPaused, const Flag& shouldCancel, const ProgressHandler& onProgress) const {
    return scanWindow(fd, {0, totalBytes}, blockSize, targetPath, displayName, mode, gridCellCount, rangeStartPercent,
                      rangeEndPercent, isPaused, shouldCancel, onProgress);
}

SurfaceScanSummary SurfaceLatencyScanner::scanWindow(int fd, SurfaceByteRange window, std::int64_t blockSize,
                                                     const std::string& targetPath, const std::string& displayName,
                                                     SurfaceScanMode mode, int gridCellCount, double rangeStartPercent,
                                                     double rangeEndPercent, const Flag& isPaused,
                                                     const Flag& shouldCancel, const ProgressHandler& onProgress) const {
    if (window.length == 0) throw SurfaceScanError::emptyOrUnreadableSource(targetPath);
    const auto cacheMode = host::disableCache(fd);
    auto geometry = SurfaceScanGeometry::plan(window.length, blockSize, mode, gridCellCount, rangeStartPercent,
                                              rangeEndPercent);
    geometry.shift(window.offset);
    return RawScan(*clock_, fd, cacheMode, blockSize, window.length, geometry, mode, targetPath, displayName, isPaused,
                   shouldCancel, onProgress)
        .run();
}

SurfaceScanSummary SurfaceLatencyScanner::scanRawSource(const std::string& path, const std::string& displayName,
                                                        SurfaceScanMode mode, int gridCellCount,
                                                        double rangeStartPercent, double rangeEndPercent,
                                                        const std::set<std::string>& bootWholeDiskIDs,
                                                        const Flag& isPaused, const Flag& shouldCancel,
                                                        const ProgressHandler& onProgress) const {
    return scanOpened(path, std::nullopt, displayName, mode, gridCellCount, rangeStartPercent, rangeEndPercent,
                      bootWholeDiskIDs, isPaused, shouldCancel, onProgress);
}

SurfaceScanSummary SurfaceLatencyScanner::scanRawSourceWindow(
    const std::string& path, SurfaceByteRange window, const std::string& displayName, SurfaceScanMode mode,
    int gridCellCount, double rangeStartPercent, double rangeEndPercent, const std::set<std::string>& bootWholeDiskIDs,
    const Flag& isPaused, const Flag& shouldCancel, const ProgressHandler& onProgress) const {
    return scanOpened(path, window, displayName, mode, gridCellCount, rangeStartPercent, rangeEndPercent,
                      bootWholeDiskIDs, isPaused, shouldCancel, onProgress);
}

SurfaceScanSummary SurfaceLatencyScanner::scanOpened(const std::string& path,
                                                     const std::optional<SurfaceByteRange>& window,
                                                     const std::string& displayName, SurfaceScanMode mode,
                                                     int gridCellCount, double rangeStartPercent,
                                                     double rangeEndPercent,
                                                     const std::set<std::string>& bootWholeDiskIDs,
                                                     const Flag& isPaused, const Flag& shouldCancel,
                                                     const ProgressHandler& onProgress) const {
    const auto source = pelorin::PrivilegedRawDeviceAccess::openReadOnly(path, bootWholeDiskIDs, true, shouldCancel);
    try {
        // A window reaching past the end of the source is cut at the end.
        SurfaceByteRange range{0, source->totalBytes};
        if (window) {
            range.offset = std::min(window->offset, source->totalBytes);
            range.length = std::min(window->length, source->totalBytes - range.offset);
        }
        auto summary = scanWindow(source->fileDescriptor(), range, source->blockSize, path, displayName, mode,
                                  gridCellCount, rangeStartPercent, rangeEndPercent, isPaused, shouldCancel,
                                  onProgress);
        source->close(true);
        return summary;
    } catch (...) {
        source->close(true);
        throw;
    }
}

}  // namespace drevon
