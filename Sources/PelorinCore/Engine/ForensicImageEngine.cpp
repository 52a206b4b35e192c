/*
 * Copies a disk or image file into an image and keeps a map of what could not be read. A fast pass
 * reads large chunks and fills unreadable ones with zeros, then a salvage pass goes over just
 * those ranges in smaller pieces. Resuming starts from a saved map and runs only the salvage pass
 * on the existing image. In both cases the image is flushed before it is hashed from disk, and the
 * map is written last, so a run that throws earlier does not get as far as writing it.
 */
#include "PelorinCore/Engine/ForensicImageEngine.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/ForensicImageFile.hpp"
#include "PelorinCore/Engine/ForensicMapFile.hpp"
#include "PelorinCore/Engine/ForensicSalvagePass.hpp"
#include "PelorinCore/Engine/ProgressThrottle.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/RecoverySafetyGuard.hpp"
#include "PelorinCore/Engine/SourceDescriptor.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace pelorin {
namespace {

constexpr std::int64_t imageHashChunk = 1'048'576;

using ProgressHandler = std::function<void(const ForensicCloneProgress&)>;

// The source as a copy reads it: the caller's descriptor or one opened here (closed with this),
// uncached either way.
struct Source {
    host::FileDescriptor owned;
    // The descriptor to read from in either case; `owned` stays empty when the caller supplied
    // one, so the caller's is not closed here.
    int fd = -1;
    std::unique_ptr<host::UncachedScope> uncached;  // ends before `owned` closes the descriptor
    std::int64_t blockSize = 0;
};

Source openSource(const std::string& path, std::optional<std::int32_t> given) {
    Source source;
    // A negative descriptor is treated like none at all, and the path is opened instead.
    if (given && *given >= 0) {
        source.fd = *given;
    } else {
        source.owned.reset(openSourceReadOnly(path));
        if (!source.owned.isOpen()) throw FileCarvingError(FileCarvingError::CannotOpenSource{path, errno});
        source.fd = source.owned.get();
    }
    source.uncached = std::make_unique<host::UncachedScope>(source.fd);
    // Reads are aligned to this size, so it is asked from the descriptor actually used.
    source.blockSize = RawSourceReader::blockSize(source.fd);
    return source;
}

// Raw disks are named by their device nodes; anything else is read as a disk image.
bool isImageFile(const std::string& sourcePath) { return !sourcePath.starts_with("/dev/"); }

std::filesystem::path folderOf(const std::string& imagePath) {
    // Standardizing comes first so that the safety check and the folder creation work on the same
    // resolved folder.
    return std::filesystem::path(paths::standardized(imagePath)).parent_path();
}

// A failed hash gives no value and does not throw: a finished copy stays usable, and its map just
// lacks the digest.
std::optional<std::string> hashImage(const std::string& imagePath) {
    try {
        return vyra::VyraChecksum::sha256(imagePath, imageHashChunk);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::uint64_t sumOfLengths(const std::vector<ForensicBadBlockRange>& ranges) {
    std::uint64_t sum = 0;
    for (const auto& range : ranges) sum += range.length;
    return sum;
}

double secondsSince(const host::Clock& clock, host::Clock::MonotonicTime start) {
    // The lower bound keeps the rate from being divided by 0 when a report comes right after the
    // start.
    return std::max(std::chrono::duration<double>(clock.now() - start).count(), 0.001);
}

struct FastPassOutcome {
    std::uint64_t rescuedBytes = 0;
    std::vector<ForensicBadBlockRange> badRanges;
    // The image's digest, taken while copying; absent once a chunk could not be read.
    std::optional<std::string> streamedDigest;
};

// Copies the source chunk by chunk; an unreadable chunk becomes zeros and a bad range. A short read
// carries on right behind the bytes it delivered.
FastPassOutcome copyFastPass(const Source& source, std::uint64_t size, std::uint64_t chunk,
                             const ForensicImageFile& image, const host::Clock& clock, host::Clock::MonotonicTime start,
                             const std::function<bool()>& shouldCancel, const ProgressHandler& onProgress) {
    FastPassOutcome outcome;
    // At least 4096, and the source's block size if that is larger, so the buffers suit uncached
    // reads.
    const auto alignment = static_cast<std::size_t>(std::max<std::int64_t>(source.blockSize, 4096));
    AlignedBuffer buffer(chunk, alignment);
    AlignedBuffer zeros(chunk, alignment);
    vyra::VyraSha256Stream digest;
    ProgressThrottle throttle(clock);
    const std::string label = vyra::vyraText("Pass 1: Fast Sector Copy", "1. Geçiş: Hızlı Sektör Kopyalama",
                                             std::nullopt, vyra::VyraLanguage::current());

    for (std::uint64_t offset = 0; offset < size;) {
        // Cancelling leaves by exception, so cloneImage reaches neither the salvage pass nor the
        // map.
        if (shouldCancel && shouldCancel()) throw FileCarvingError(FileCarvingError::Cancelled{});
        // The last chunk is cut to the end of the source: 10,000 bytes in chunks of 4096 are read
        // as 4096, 4096 and 1808.
        const std::uint64_t count = std::min(chunk, size - offset);
        const std::int64_t n = RawSourceReader::preadAligned(source.fd, buffer.data(), static_cast<std::int64_t>(count),
                                                             offset, source.blockSize);
        if (n > 0) {
            image.write(buffer.data(), static_cast<std::size_t>(n), offset);
            // Bytes must enter the digest without a gap and in order. After the first bad range
            // the digest could not match the image once salvage changes it, so it is no longer
            // fed.
            if (outcome.badRanges.empty()) digest.update(buffer.data(), static_cast<std::size_t>(n));
            outcome.rescuedBytes += static_cast<std::uint64_t>(n);
            offset += static_cast<std::uint64_t>(n);
        } else {
            // Writing zeros keeps every later byte at the same offset in the image as in the
            // source, which the salvage pass relies on to fill the range in place.
            image.write(zeros.data(), static_cast<std::size_t>(count), offset);
            // The whole chunk counts as bad even if a single sector failed; the salvage pass sorts
            // that out. Neighbouring ranges are not joined here.
            outcome.badRanges.push_back({offset, count});
            offset += count;
        }
        // The last step passes true to the throttle, so the end of the pass is reported however
        // short the time since the report before it.
        if (onProgress && throttle.due(offset >= size)) {
            const std::uint64_t processed = std::min(offset, size);
            onProgress(ForensicCloneProgress{
                .bytesProcessed = processed,
                .totalBytes = size,
                .rescuedBytes = outcome.rescuedBytes,
                .badBytes = processed > outcome.rescuedBytes ? processed - outcome.rescuedBytes : 0,
                .badBlockCount = static_cast<std::int64_t>(outcome.badRanges.size()),
                .throughputBytesPerSec = static_cast<double>(offset) / secondsSince(clock, start),
                .passLabel = label,
            });
        }
    }
    // Present only if the entire source was read; an absent digest tells cloneImage to hash the
    // file.
    if (outcome.badRanges.empty()) outcome.streamedDigest = digest.hexDigest();
    return outcome;
}

// Gathers what the salvage pass needs for both a new copy and a resumed one. Clock and image are
// passed as pointers, so both must outlive the run.
ForensicSalvageRun salvageRun(const Source& source, std::int64_t retryBlockSize, std::uint64_t totalBytes,
                              const host::Clock& clock, host::Clock::MonotonicTime rateStart,
                              const ForensicImageFile& image, const std::function<bool()>& shouldCancel,
                              const ProgressHandler& onProgress) {
    return {.sourceFD = source.fd,
            .blockSize = source.blockSize,
            .pieceSize = forensicSalvagePieceSize(retryBlockSize, source.blockSize),
            .totalBytes = totalBytes,
            .rateStart = rateStart,
            .clock = &clock,
            .image = &image,
            .shouldCancel = shouldCancel,
            .onProgress = onProgress};
}

}  // namespace

ForensicImageEngine::ForensicImageEngine() : ForensicImageEngine(host::SystemClock::shared()) {}

// Kept as a pointer and not owned; the clock must outlive the engine.
ForensicImageEngine::ForensicImageEngine(const host::Clock& clock) : clock_(&clock) {}

ForensicImageMap ForensicImageEngine::cloneImage(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                 const std::string& outputImagePath, std::int64_t fastBlockSize,
                                                 std::int64_t retryBlockSize, bool enforceSameVolumeGuard,
                                                 const std::function<bool()>& shouldCancel,
                                                 const ProgressHandler& onProgress) const {
    const std::filesystem::path imageFolder = folderOf(outputImagePath);
    // Runs before the source is opened or a folder is made, so a refused target leaves nothing
    // behind.
    RecoverySafetyGuard::validate(sourcePath, imageFolder.string(), isImageFile(sourcePath), enforceSameVolumeGuard);

    const Source source = openSource(sourcePath, sourceFD);
    const std::uint64_t size = RawSourceReader::measureByteSize(source.fd);
    // An empty source is refused before the image is created.
    if (size == 0) throw FileCarvingError(FileCarvingError::EmptySource{sourcePath});

    std::filesystem::create_directories(imageFolder);
    const auto image = ForensicImageFile::createForCopy(outputImagePath, source.fd, sourcePath);

    // Wall time goes into the map for people to read; the separate monotonic start serves the
    // rates, which must not jump when the system clock is set.
    const auto startedAt = clock_->wallNow();
    const auto start = clock_->now();
    // The largest of the three: a request of 1000 on a source with 512-byte blocks becomes 4096.
    // Taking the maximum before the cast also keeps a negative request from turning into a huge
    // unsigned size.
    const auto chunk = static_cast<std::uint64_t>(std::max<std::int64_t>({fastBlockSize, source.blockSize, 4096}));
    const auto fast = copyFastPass(source, size, chunk, image, *clock_, start, shouldCancel, onProgress);

    // Stands as the result when the fast pass read everything: all bytes rescued and no range left
    // bad.
    ForensicSalvageOutcome salvage{fast.rescuedBytes, {}};
    if (!fast.badRanges.empty()) {
        // Starts from the bytes already rescued, so the new figure covers both passes.
        salvage =
            salvageBadRanges(salvageRun(source, retryBlockSize, size, *clock_, start, image, shouldCancel, onProgress),
                             fast.badRanges, fast.rescuedBytes);
    }
    // Must come before the hash and the map, so that both describe an image whose data has been
    // handed over.
    image.flush();

    ForensicImageMap map;
    map.sourcePath = sourcePath;
    map.outputImagePath = outputImagePath;
    map.totalBytes = size;
    map.rescuedBytes = salvage.rescuedBytes;
    // Summed before the next line moves the ranges away.
    map.badBytes = sumOfLengths(salvage.stillBad);
    map.badRanges = std::move(salvage.stillBad);
    // Asks about the fast pass and not about what is still bad: even if salvage recovered every
    // range, the streamed digest stopped early and the finished image has to be read again.
    map.sha256 = fast.badRanges.empty() ? fast.streamedDigest : hashImage(outputImagePath);
    map.startedAt = startedAt;
    map.updatedAt = clock_->wallNow();
    ForensicMapFile::writeBesideImage(map);
    return map;
}

ForensicImageMap ForensicImageEngine::resumeBadBlocks(const std::string& fromMapPath,
                                                      std::optional<std::int32_t> sourceFD, std::int64_t retryBlockSize,
                                                      const std::function<bool()>& shouldCancel,
                                                      const ProgressHandler& onProgress) const {
    ForensicImageMap map = ForensicMapFile::read(fromMapPath);
    // With nothing left to retry the map is returned as read; neither source nor image is opened,
    // and the map file is not rewritten.
    if (map.badRanges.empty()) return map;

    // The map names the image and its source; both are checked as if a new copy were made there.
    RecoverySafetyGuard::validate(map.sourcePath, folderOf(map.outputImagePath).string(), isImageFile(map.sourcePath),
                                  true);

    const Source source = openSource(map.sourcePath, sourceFD);
    const auto image =
        ForensicImageFile::openForResume(map.outputImagePath, source.fd, map.sourcePath, map.totalBytes, fromMapPath);

    // The rate starts afresh with this run, while the rescued bytes carry on from the map, so the
    // totals stay those of the whole image.
    auto salvage = salvageBadRanges(
        salvageRun(source, retryBlockSize, map.totalBytes, *clock_, clock_->now(), image, shouldCancel, onProgress),
        map.badRanges, map.rescuedBytes);
    image.flush();

    map.rescuedBytes = salvage.rescuedBytes;
    // As in cloneImage, the sum has to come before the move.
    map.badBytes = sumOfLengths(salvage.stillBad);
    map.badRanges = std::move(salvage.stillBad);
    // Salvaged pieces may have changed the image in the middle, so the old digest is replaced by
    // one over the whole file, or by none if it can't be read.
    map.sha256 = hashImage(map.outputImagePath);
    // Only the update time changes; startedAt keeps the time of the first copy.
    map.updatedAt = clock_->wallNow();
    ForensicMapFile::writeBesideImage(map);
    return map;
}

ForensicImageEngine::DigestCheck ForensicImageEngine::verifyImageDigest(const std::string& imagePath,
                                                                        const std::string& expectedSHA256) {
    const auto actual = hashImage(imagePath);
    // An unreadable image gives a result without a digest, which lets the caller tell it from a
    // mismatch, where the actual digest is returned.
    if (!actual) return {};
    const auto lower = [](std::string text) {
        // Hexadecimal digits only: no locale may take part.
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    };
    // Upper and lower case count as equal, so "AB12" matches "ab12". An empty expected digest does
    // not match, but the actual one is still handed back.
    return {!expectedSHA256.empty() && lower(expectedSHA256) == lower(*actual), actual};
}

}  // namespace pelorin
