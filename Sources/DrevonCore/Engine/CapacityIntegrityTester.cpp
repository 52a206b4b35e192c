#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "DrevonCore/Engine/MemoryBackedVolume.hpp"
#include "DrevonCore/Engine/OverlappedBlockReader.hpp"
#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/TestFreeSpace.hpp"
#include "DrevonCore/Engine/TestScratchFiles.hpp"
#include "DrevonCore/Engine/Xorshift64Star.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/OwnedScratch.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {
namespace {

using Steady = std::chrono::steady_clock;

constexpr std::uint64_t kBlockMultiplier = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kZeroStateSubstitute = 0xD1B54A32D192ED03ULL;
// Writes kept going at once, so the next block is made while the one before it goes down.
constexpr std::size_t kWritesInFlight = 2;
// Part files written and not yet flushed while the next one is written: what the write phase may be
// ahead of the medium is at most this many part files and the one being written.
constexpr std::size_t kPartFilesFlushing = 2;
// Reads kept going at once in the verify phase, each of a stretch of blocks: an uncached read asks the
// disk for just what it names, where a buffered reader gets the kernel's read-ahead of several large
// requests, so one small read at a time leaves the disk idle between reads.
constexpr std::size_t kReadsInFlight = 4;
constexpr std::int64_t kBlocksPerRead = 4;

struct PartFile {
    std::string name;  // in the run folder
    std::int64_t firstBlock = 0;
    std::int64_t blockCount = 0;
};

std::string partFileName(std::size_t number) { return fmt::format("verify-{:04d}.part", number); }

double secondsSince(Steady::time_point start, double floor = 0.001) {
    return std::max(std::chrono::duration<double>(Steady::now() - start).count(), floor);
}

// A fresh seed per run, so data an earlier run left on the medium never matches.
std::uint64_t makeRunSeed() {
    std::random_device device;
    const std::uint64_t random = (std::uint64_t{device()} << 32) ^ device();
    const auto millis = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    std::uint64_t mixed = random ^ (millis * 0xBF58476D1CE4E5B9ULL);
    mixed ^= mixed >> 31;
    return mixed;
}

// About 32 reports per phase once the test is large enough for that to matter.
bool isReportDue(std::int64_t count, std::int64_t total) {
    if (total < 32) return true;
    return count % (total / 32) == 0 || count == total;
}

std::string systemText(int error) { return std::generic_category().message(error); }

// One read for a stretch of blocks; where it fails or comes back short, each block is read on its own,
// so that a block that cannot be read takes only itself down. Such a block is left zeroed, which no
// block's pattern is (xorshift64* never gives a zero word), so it counts as corrupted.
ssize_t readStretch(const OverlappedBlockReader::ReadCall& read, const host::UncachedFile& file, void* buffer,
                    std::size_t count, std::uint64_t offset) {
    if (read(file, buffer, count, offset) == static_cast<ssize_t>(count)) return static_cast<ssize_t>(count);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t at = 0; at < count; at += CapacityIntegrityTester::kBlockBytes) {
        const auto length = std::min<std::size_t>(CapacityIntegrityTester::kBlockBytes, count - at);
        if (read(file, bytes + at, length, offset + at) != static_cast<ssize_t>(length)) {
            std::memset(bytes + at, 0, length);
        }
    }
    return static_cast<ssize_t>(count);
}

constexpr std::string_view kRunFolderPrefix = ".drevon-capacity-verify-";

// The folder named, held; a folder the user may not write in is refused in the test's own words.
host::ScratchFolder heldTarget(const std::filesystem::path& targetDirectory) {
    try {
        return host::ScratchFolder::open(targetDirectory);
    } catch (const std::system_error& error) {
        if (error.code().value() == EACCES) throw CapacityVerifyError::notWritable(targetDirectory.string());
        throw;
    }
}

// A write of the run that failed, with where it failed.
struct RunWriteFailure {
    int error = 0;
    CapacityWriteFailure where;
};

RunWriteFailure failureOf(const BlockWriteFailure& failure) {
    using Step = CapacityWriteFailure::Step;
    const std::optional<std::int64_t> atMiB =
        failure.step == BlockWriteFailure::Step::flush
            ? std::nullopt
            : std::optional(static_cast<std::int64_t>(failure.offset) / CapacityIntegrityTester::kBlockBytes);
    const Step step = failure.step == BlockWriteFailure::Step::write       ? Step::write
                      : failure.step == BlockWriteFailure::Step::writeBack ? Step::writeBack
                                                                           : Step::flush;
    return {failure.error, {partFileName(failure.file), atMiB, step, {}}};
}

// Removes what the run wrote, then says where its write failed and, when the run folder is still there, that it is.
[[noreturn]] void failRun(const host::ScratchFolder& target, const std::string& runName, RunWriteFailure failure) {
    target.remove(runName);
    const auto names = target.names();
    if (std::find(names.begin(), names.end(), runName) != names.end()) {
        failure.where.leftBehind = (target.path() / runName).string();
    }
    throw CapacityVerifyError::ioFailed(systemText(failure.error), std::move(failure.where));
}

}  // namespace

CapacityIntegrityTester::CapacityIntegrityTester() : CapacityIntegrityTester(host::makeVolumeInfoSource()) {}

CapacityIntegrityTester::CapacityIntegrityTester(std::shared_ptr<host::VolumeInfoSource> volumes,
                                                 OverlappedBlockWriter::WriteCall write,
                                                 OverlappedBlockWriter::FlushCall flush,
                                                 OverlappedBlockReader::ReadCall read)
    : volumes_(std::move(volumes)), write_(std::move(write)), flush_(std::move(flush)), read_(std::move(read)) {}

void CapacityIntegrityTester::fillDeterministicBlock(std::span<std::uint8_t> block, std::int64_t blockIndex,
                                                     std::uint64_t seed) {
    std::uint64_t state = seed ^ ((static_cast<std::uint64_t>(blockIndex) + 1) * kBlockMultiplier);
    Xorshift64Star generator(state == 0 ? kZeroStateSubstitute : state);
    for (std::size_t at = 0; at + 8 <= block.size(); at += 8) {
        const std::uint64_t word = generator.next();
        for (std::size_t byte = 0; byte < 8; ++byte) {
            block[at + byte] = static_cast<std::uint8_t>(word >> (8 * byte));
        }
    }
}

CapacityVerifyResult CapacityIntegrityTester::runIntegrityVerification(
    const std::filesystem::path& targetDirectory, const std::string& volumeName, std::int64_t testSizeMB,
    const std::function<bool()>& shouldCancel, const std::function<void(const CapacityVerifyProgress&)>& onProgress) {
    const std::int64_t total = std::clamp<std::int64_t>(testSizeMB, 4, 8192);
    // Held once: every name below is made, opened and removed in the folder reached now.
    const auto target = heldTarget(targetDirectory);
    // What killed runs left behind is gone before the free space is measured.
    host::removeStaleScratch(target, kRunFolderPrefix);
    const auto volume = volumes_->volumeOf(targetDirectory);
    if (!volume) {
        throw std::system_error(ENOENT, std::generic_category(),
                                "Cannot read the volume of " + targetDirectory.string());
    }
    if (volume->readOnly) throw CapacityVerifyError::readOnlyTarget(targetDirectory.string());
    if (isMemoryBacked(*volume)) throw CapacityVerifyError::inMemory(targetDirectory.string());
    if (const auto free = reportedFreeBytes(*volume, target);
        free && *free < (total + kWriteTestHeadroomMB) * kBlockBytes) {
        throw CapacityVerifyError::insufficientFreeSpace(total + kWriteTestHeadroomMB, *free / kBlockBytes);
    }

    const auto runName = host::ownedScratchName(kRunFolderPrefix, host::Uuid::random().uuidString());
    const auto runFolder = target.makePrivateFolder(runName);
    const host::ScratchRemoval removeRunFolder(target, runName);
    const std::uint64_t seed = makeRunSeed();
    const auto start = Steady::now();

    auto report = [&](double fraction, std::string en, std::string tr, std::int64_t done, double rate,
                      std::int64_t corrupted) {
        if (onProgress && isReportDue(done, total)) {
            onProgress(CapacityVerifyProgress(std::clamp(fraction, 0.0, 1.0), std::move(en), std::move(tr), done,
                                              total, rate, corrupted));
        }
    };

    // Write phase: the next block is made while the ones before it go down, through the page cache, and
    // each part file is flushed to the medium while the next one is written. A block counts, and is
    // reported, once its write has returned; the phase ends when every part file has been flushed. A
    // write that fails ends the run once the writer has let go of the part files.
    std::vector<PartFile> parts;
    std::int64_t written = 0;
    double writeSeconds = 0;
    std::optional<RunWriteFailure> writeFailure;
    {
        OverlappedBlockWriter writer(kBlockBytes, kWritesInFlight, kPartFilesFlushing, write_, flush_, target.user());
        // False once a write has failed.
        auto tallyWrites = [&] {
            if (const auto failure = writer.failure()) {
                writeFailure = failureOf(*failure);
                return false;
            }
            for (const auto done = writer.written(); written < done;) {
                ++written;
                report(static_cast<double>(written) * 0.5 / static_cast<double>(total),
                       fmt::format("Writing cryptographic test pattern ({}/{} MiB)\u2026", written, total),
                       fmt::format("Doğrulama deseni yazılıyor ({}/{} MiB)\u2026", written, total), written,
                       static_cast<double>(written) / secondsSince(start), 0);
            }
            return true;
        };
        auto writeParts = [&] {
            for (std::int64_t firstBlock = 0; firstBlock < total; firstBlock += kBlocksPerPartFile) {
                if (isSet(shouldCancel)) throw CapacityVerifyError::cancelled();
                PartFile part{partFileName(parts.size()), firstBlock, std::min(kBlocksPerPartFile, total - firstBlock)};
                host::FileDescriptor created;
                try {
                    created = runFolder.createFile(part.name);
                } catch (const std::system_error& error) {
                    writeFailure = {error.code().value(), {part.name, std::nullopt, CapacityWriteFailure::Step::create, {}}};
                    return;
                }
                const auto& file = writer.startFile(std::move(created));
                for (std::int64_t i = 0; i < part.blockCount; ++i) {
                    if (isSet(shouldCancel)) throw CapacityVerifyError::cancelled();
                    const auto block = writer.nextBuffer();
                    if (!tallyWrites()) return;
                    fillDeterministicBlock(block, part.firstBlock + i, seed);
                    writer.submit(file, static_cast<std::uint64_t>(i * kBlockBytes));
                }
                writer.endFile(file);
                parts.push_back(std::move(part));
            }
            writer.finish();
            tallyWrites();
        };
        writeParts();
        writeSeconds = secondsSince(start);
    }
    if (writeFailure) failRun(target, runName, *writeFailure);

    // Verify phase: the next stretches of blocks are read while the one before them is checked; every
    // read is uncached, so what is checked is what the medium gives back.
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(kBlockBytes));
    // Made with the first part file opened, aligned as its uncached descriptor needs, so that each
    // stretch comes back as one read.
    std::optional<OverlappedBlockReader> reader;
    const auto readOneStretch = [this](const host::UncachedFile& file, void* buffer, std::size_t count,
                                       std::uint64_t offset) { return readStretch(read_, file, buffer, count, offset); };
    const auto verifyStart = Steady::now();
    std::int64_t processed = 0;
    std::int64_t verified = 0;
    std::int64_t corrupted = 0;
    for (const auto& part : parts) {
        if (isSet(shouldCancel)) throw CapacityVerifyError::cancelled();
        std::optional<host::UncachedFile> file;
        try {
            file.emplace(host::UncachedFile::adopt(runFolder.openFile(part.name), runFolder.path() / part.name));
        } catch (const std::system_error&) {
            corrupted += part.blockCount;
            processed += part.blockCount;
            continue;
        }
        if (isSet(shouldCancel)) throw CapacityVerifyError::cancelled();
        if (!reader) reader.emplace(kBlocksPerRead * kBlockBytes, file->alignment(), kReadsInFlight, readOneStretch);
        reader->readFile(std::move(*file), static_cast<std::uint64_t>(part.blockCount * kBlockBytes));
        OverlappedBlockReader::Block stretch;
        for (std::int64_t i = 0; i < part.blockCount; ++i) {
            if (i > 0 && isSet(shouldCancel)) throw CapacityVerifyError::cancelled();
            fillDeterministicBlock(expected, part.firstBlock + i, seed);
            if (i % kBlocksPerRead == 0) stretch = reader->next();
            const auto at = static_cast<std::size_t>((i % kBlocksPerRead) * kBlockBytes);
            if (stretch.bytes.size() >= at + expected.size() &&
                std::memcmp(stretch.bytes.data() + at, expected.data(), expected.size()) == 0) {
                ++verified;
            } else {
                ++corrupted;
            }
            ++processed;
            report(0.5 + static_cast<double>(processed) * 0.5 / static_cast<double>(total),
                   fmt::format("Verifying read-back integrity ({}/{} MiB)\u2026", processed, total),
                   fmt::format("Geri okuma bütünlüğü doğrulanıyor ({}/{} MiB)\u2026", processed, total), processed,
                   static_cast<double>(processed) / secondsSince(verifyStart), corrupted);
        }
    }
    const double verifySeconds = secondsSince(verifyStart);

    CapacityVerifyResult result;
    result.id = host::Uuid::random();
    result.volumeName = volumeName;
    result.targetPath = targetDirectory.string();
    result.testedMegabytes = total;
    result.blocksWritten = written;
    result.blocksVerifiedOK = verified;
    result.corruptedBlocks = corrupted;
    result.writeMBps = static_cast<double>(written) / writeSeconds;
    result.verifyReadMBps = static_cast<double>(processed) / verifySeconds;
    result.elapsedSeconds = secondsSince(start);
    result.passed = CapacityVerifyResult::passes(total, verified, corrupted);
    result.verdictEN = CapacityVerifyResult::verdictENFor(result.passed, total, corrupted);
    result.verdictTR = CapacityVerifyResult::verdictTRFor(result.passed, total, corrupted);
    result.verifiedAt = std::chrono::system_clock::now();
    return result;
}

}  // namespace drevon
