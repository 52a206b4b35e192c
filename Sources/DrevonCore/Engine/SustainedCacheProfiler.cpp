#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"

#include <algorithm>
#include <system_error>
#include <cerrno>
#include <chrono>
#include <numeric>

#include <fmt/format.h>

#include "DrevonCore/Engine/MemoryBackedVolume.hpp"
#include "DrevonCore/Engine/SustainedCacheProfilerErrors.hpp"
#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/TestFreeSpace.hpp"
#include "DrevonCore/Engine/TestScratchFiles.hpp"
#include "DrevonCore/Models/SustainedWriteLevels.hpp"
#include "HostPlatform/ActingAsUser.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/OwnedScratch.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"

namespace drevon {
namespace {

using Steady = std::chrono::steady_clock;

constexpr std::int64_t kMiB = 1'048'576;
constexpr std::uint64_t kFillerSeed = 0x0DDC0FFEE15BADULL;
constexpr double kDropForThrottling = 25;
constexpr std::string_view kScratchPrefix = ".drevon-slc-profile-";

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// Incompressible-looking data, so a controller cannot shortcut the writes.
void fillFiller(std::uint8_t* buffer, std::size_t bytes) {
    std::uint64_t state = kFillerSeed;
    for (std::size_t at = 0; at + 8 <= bytes; at += 8) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        for (std::size_t byte = 0; byte < 8; ++byte) buffer[at + byte] = static_cast<std::uint8_t>(state >> (8 * byte));
    }
}

double mean(std::vector<SustainedWriteSample>::const_iterator first, std::size_t count) {
    return std::accumulate(first, first + static_cast<std::ptrdiff_t>(count), 0.0,
                           [](double sum, const SustainedWriteSample& s) { return sum + s.throughputMBps; }) /
           static_cast<double>(count);
}

bool isThrottling(bool dropFlag, double drop, std::optional<std::int64_t> start, std::optional<std::int64_t> peak) {
    const bool hotUnderLoad = dropFlag && peak && *peak > 64;
    if (!start) return hotUnderLoad;
    if (!peak) return false;
    return hotUnderLoad || (*peak - *start >= 12 && drop >= 35);
}

void raisePeak(std::optional<std::int64_t>& peak, std::int64_t reading) {
    if (!peak || reading > *peak) peak = reading;
}

// The analysis of the samples, and where the first chunk was timed in pieces, whether a cache smaller than it ran
// full within it.
SustainedCacheProfileResult analyze(const std::string& volumeName, std::int64_t totalMB,
                                    const std::vector<SustainedWriteSample>& samples,
                                    std::optional<std::int64_t> tempStartCelsius,
                                    std::optional<std::int64_t> tempPeakCelsius, double elapsedSeconds,
                                    bool wasCancelled, const std::optional<FirstChunkPieces>& firstChunk) {
    SustainedCacheProfileResult result;
    result.id = host::Uuid::random();
    result.volumeName = volumeName;
    result.totalMB = totalMB;
    result.samples = samples;
    result.tempStartCelsius = tempStartCelsius;
    result.tempPeakCelsius = tempPeakCelsius;
    result.elapsedSeconds = elapsedSeconds;
    result.wasCancelled = wasCancelled;
    result.profiledAt = std::chrono::system_clock::now();
    if (samples.empty()) return result;

    const std::size_t count = samples.size();
    const std::size_t window = SustainedCacheProfileResult::burstWindow(count);
    // A run too short to tell finds neither a cliff nor throttling: its tail is the chunk that paid the flush.
    const bool canTell = count >= SustainedCacheProfileResult::fewestSamplesToTell;
    auto fall = canTell ? heldFallStart(samples) : std::nullopt;
    if (canTell && !fall && firstChunk && ranFullWithinFirstChunk(samples, *firstChunk)) fall = 0;
    // The burst is what the chunks wrote before the cache ran full: a cache that ran full within the first window
    // leaves it the chunks before the fall, and one that ran full within the first chunk the speed its opening
    // pieces were written at, where they were timed.
    double burst = mean(samples.begin(), fall ? std::clamp<std::size_t>(*fall, 1, window) : window);
    if (fall == 0 && firstChunk) burst = std::max(burst, firstChunk->heldOpeningMBps());
    result.peakBurstMBps = burst;
    result.sustainedTailMBps = mean(samples.end() - static_cast<std::ptrdiff_t>(window), window);
    if (burst <= 1) return result;

    const double drop = std::max((burst - result.sustainedTailMBps) / burst * 100, 0.0);
    const bool dropFlag = drop >= kDropForThrottling;
    result.dropPercent = drop;
    if (!canTell) return result;
    // The offset is recorded from a smaller drop than the verdict names a cliff at, so the card can show a
    // shallow fall beside a steady verdict.
    if (fall && drop >= SustainedCacheProfileResult::cliffOffsetDropPercent) {
        result.cacheCliffOffsetMB = samples[*fall].offsetMB;
    }
    result.throttlingDetected = isThrottling(dropFlag, drop, tempStartCelsius, tempPeakCelsius);
    return result;
}

}  // namespace

SustainedCacheProfiler::SustainedCacheProfiler()
    : SustainedCacheProfiler(nativeNVMeTelemetry(), host::makeVolumeInfoSource()) {}

SustainedCacheProfiler::SustainedCacheProfiler(NVMeTelemetrySource nvmeReader,
                                               std::shared_ptr<host::VolumeInfoSource> volumes)
    : nvmeReader_(std::move(nvmeReader)), volumes_(std::move(volumes)) {}

SustainedCacheProfileResult SustainedCacheProfiler::analyzeSamples(const std::string& volumeName, std::int64_t totalMB,
                                                                  const std::vector<SustainedWriteSample>& samples,
                                                                  std::optional<std::int64_t> tempStartCelsius,
                                                                  std::optional<std::int64_t> tempPeakCelsius,
                                                                  double elapsedSeconds, bool wasCancelled) {
    return analyze(volumeName, totalMB, samples, tempStartCelsius, tempPeakCelsius, elapsedSeconds, wasCancelled,
                   std::nullopt);
}

namespace {

// The folder named, held; what keeps the profile out of it is said in words.
host::ScratchFolder heldTarget(const std::filesystem::path& targetDirectory) {
    try {
        return host::ScratchFolder::open(targetDirectory);
    } catch (const std::system_error& error) {
        if (error.code().value() == EACCES) throw profileErrors::noPermission(targetDirectory);
        // The reason in the system's words, with the folder it concerns ("cannot open …: No such file or directory").
        throw ProfilerError(ProfilerError::kPosixDomain, error.code().value(), error.what());
    }
}

// Room for the run and its headroom on a volume whose writes reach a disk.
void checkVolume(const host::VolumeInfo& volume, const host::ScratchFolder& target, std::int64_t plannedMB) {
    if (volume.readOnly) throw profileErrors::readOnly(target.path());
    if (isMemoryBacked(volume)) throw profileErrors::inMemory(target.path());
    if (const auto free = reportedFreeBytes(volume, target); free && *free < (plannedMB + kWriteTestHeadroomMB) * kMiB) {
        throw profileErrors::notEnoughSpace(plannedMB + kWriteTestHeadroomMB, *free / kMiB);
    }
}

// The first chunk goes down in this many pieces, each timed, so that a cache smaller than a chunk is seen running
// full within it; the chunk is still one sample.
constexpr std::size_t kFirstChunkPieces = 4;

// Writes the first chunk in its pieces and notes the speed of each opening piece and of the closing one.
WriteOutcome writeInTimedPieces(const host::UncachedFile& file, const std::uint8_t* data, std::size_t bytes,
                                FirstChunkPieces& pieces) {
    const std::size_t pieceBytes = bytes / kFirstChunkPieces;
    const double pieceMB = static_cast<double>(pieceBytes) / static_cast<double>(kMiB);
    WriteOutcome outcome;
    for (std::size_t piece = 0; piece < kFirstChunkPieces && outcome.error == 0; ++piece) {
        const auto pieceStart = Steady::now();
        const auto written = writeFully(file, data + piece * pieceBytes, pieceBytes, piece * pieceBytes);
        const double speed = pieceMB / std::max(secondsSince(pieceStart), 0.0005);
        outcome.written += written.written;
        outcome.error = written.error;
        if (piece + 1 < kFirstChunkPieces) {
            pieces.openingMBps.push_back(speed);
        } else {
            pieces.closingMBps = speed;
        }
    }
    return outcome;
}

}  // namespace

SustainedCacheProfileResult SustainedCacheProfiler::runProfile(
    const std::filesystem::path& targetDirectory, const std::string& volumeName,
    const std::optional<std::string>& diskBSDName, std::int64_t totalMegabytes, std::int64_t chunkMegabytes,
    const std::function<bool()>& shouldCancel,
    const std::function<void(const SustainedCacheProfileProgress&)>& onProgress) {
    const std::int64_t chunkMB = std::clamp<std::int64_t>(chunkMegabytes, 4, 32);
    const std::int64_t chunks = std::clamp<std::int64_t>(totalMegabytes, 64, 4096) / chunkMB;
    const std::int64_t plannedMB = chunks * chunkMB;

    // Held once: the scratch file is made and removed in the folder reached now.
    const auto target = heldTarget(targetDirectory);
    // Judged before the first write, so the run never fills the volume once what killed runs left behind is gone.
    host::removeStaleScratch(target, kScratchPrefix);
    if (const auto volume = volumes_->volumeOf(targetDirectory)) checkVolume(*volume, target, plannedMB);

    const auto scratchName =
        host::ownedScratchName(kScratchPrefix, host::Uuid::random().uuidString().substr(0, 8), ".part");
    const auto scratch = targetDirectory / scratchName;
    std::optional<host::UncachedFile> file;
    try {
        file.emplace(host::UncachedFile::adopt(target.createFile(scratchName), scratch));
    } catch (const std::system_error& error) {
        const int code = error.code().value();
        if (code == EROFS) throw profileErrors::readOnly(targetDirectory);
        throw profileErrors::cannotCreateScratch(scratch, code);
    }
    const host::ScratchRemoval removeScratchFile(target, scratchName);
    // Aligned as the uncached file needs, so each chunk goes down as one write.
    const auto chunkBytes = static_cast<std::size_t>(chunkMB * kMiB);
    pelorin::AlignedBuffer buffer(chunkBytes, file->alignment());
    fillFiller(buffer.data(), chunkBytes);

    auto peak = temperatureOfDisk(nvmeReader_, diskBSDName);
    const auto tempStart = peak;
    const auto start = Steady::now();
    std::vector<SustainedWriteSample> samples;
    std::optional<FirstChunkPieces> firstChunk;
    bool cancelled = false;
    for (std::int64_t k = 0; k < chunks; ++k) {
        if (isSet(shouldCancel)) {
            cancelled = true;
            break;
        }
        const bool last = k + 1 == chunks;
        const bool flushHere = (k + 1) % SustainedCacheProfileResult::chunksPerFlush == 0 || last;
        WriteOutcome outcome;
        double seconds = 0;
        {
            // The user the profile is run for writes the data, as they could have, and not root.
            const host::ThreadActingAsUser rights(target.user());
            const auto chunkStart = Steady::now();
            const auto offset = static_cast<std::uint64_t>(k * chunkMB * kMiB);
            outcome = k == 0 ? writeInTimedPieces(*file, buffer.data(), chunkBytes, firstChunk.emplace())
                             : writeFully(*file, buffer.data(), chunkBytes, offset);
            // Data that never reached the medium is a failed write, not a fast one.
            if (outcome.error == 0 && flushHere && !file->sync()) outcome.error = errno != 0 ? errno : EIO;
            seconds = std::max(secondsSince(chunkStart), 0.0005);
        }
        if (outcome.error != 0) {
            file.reset();
            throw profileErrors::writeStopped(k * chunkMB, outcome.error);
        }
        std::optional<std::int64_t> temperature = peak;
        if (k == 0 || flushHere) {
            if (const auto reading = temperatureOfDisk(nvmeReader_, diskBSDName)) {
                raisePeak(peak, *reading);
                temperature = reading;
            }
        }
        const double throughput = static_cast<double>(chunkMB) / seconds;
        samples.emplace_back(static_cast<double>((k + 1) * chunkMB), throughput, temperature);
        if (onProgress) {
            const std::int64_t written = (k + 1) * chunkMB;
            onProgress(SustainedCacheProfileProgress(
                std::clamp(static_cast<double>(k + 1) / static_cast<double>(chunks), 0.0, 1.0), written, plannedMB,
                throughput, temperature,
                fmt::format("Streaming uncached O_DIRECT writes: {} / {} MiB\u2026", written, plannedMB),
                fmt::format("Önbelleksiz O_DIRECT sürekli yazım ölçülüyor: {} / {} MiB\u2026", written, plannedMB)));
        }
    }
    const double elapsed = std::max(secondsSince(start), 0.01);
    file.reset();
    const auto writtenMB = samples.empty() ? 0 : static_cast<std::int64_t>(samples.back().offsetMB);
    return analyze(volumeName, writtenMB, samples, tempStart, peak, elapsed, cancelled, firstChunk);
}

}  // namespace drevon
