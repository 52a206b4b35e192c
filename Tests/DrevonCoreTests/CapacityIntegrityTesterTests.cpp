#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"
#include "DrevonCoreTests/Support/WriteFailingVolume.hpp"
#include "FakeVolumeInfo.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "Support/ProcessIoCalls.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using drevon::CapacityIntegrityTester;
using drevon::CapacityVerifyError;
using drevon::CapacityVerifyProgress;
using drevon::CapacityWriteFailure;
using drevon::OverlappedBlockReader;
using drevon::OverlappedBlockWriter;
using drevon::WriteOutcome;
using testsupport::FakeVolumeInfo;

const auto never = [] { return false; };
constexpr std::int64_t kMiB = CapacityIntegrityTester::kBlockBytes;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path onlyRunFolder(const fs::path& target) {
    const auto names = entriesOf(target);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.front().starts_with(".drevon-capacity-verify-"));
    return target / names.front();
}

bool isLastWrite(const CapacityVerifyProgress& p) {
    return p.phaseEN.starts_with("Writing") && p.processedMB == p.totalMB;
}

std::string fileNameOf(int fd) { return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).filename().string(); }

// Sets or clears the immutable flag of a file (root only); false where the file system keeps none.
bool setImmutable(const fs::path& path, bool on) {
    const host::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    int flags = 0;
    if (!file.isOpen() || ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(file.get(), FS_IOC_SETFLAGS, &flags) == 0;
}

CapacityVerifyError expectCapacityError(const std::function<void()>& run) {
    try {
        run();
    } catch (const CapacityVerifyError& error) {
        return error;
    }
    ADD_FAILURE() << "no CapacityVerifyError";
    return CapacityVerifyError::cancelled();
}

TEST(CapacityIntegrityTester, PatternDependsOnSeedAndBlockOnly) {
    std::vector<std::uint8_t> a(1 << 20), b(1 << 20), c(1 << 20);
    CapacityIntegrityTester::fillDeterministicBlock(a, 7, 42);
    CapacityIntegrityTester::fillDeterministicBlock(b, 7, 42);
    EXPECT_EQ(a, b);
    CapacityIntegrityTester::fillDeterministicBlock(c, 7, 43);
    EXPECT_NE(a, c);  // a new run seed rewrites every block differently
    CapacityIntegrityTester::fillDeterministicBlock(c, 8, 42);
    EXPECT_NE(a, c);

    std::vector<std::uint8_t> tail(13, 0xAB);  // the five bytes after the last whole word stay
    CapacityIntegrityTester::fillDeterministicBlock(tail, 0, 1);
    EXPECT_TRUE(std::all_of(tail.begin() + 8, tail.end(), [](auto v) { return v == 0xAB; }));
    EXPECT_FALSE(std::all_of(tail.begin(), tail.begin() + 8, [](auto v) { return v == 0xAB; }));
}

TEST(CapacityIntegrityTester, WorkingVolumePassesWithOnePartFilePer64MiB) {
    struct Case {
        std::int64_t size;
        std::vector<std::string> parts;
        std::vector<std::uintmax_t> bytes;
    };
    for (const auto& c : {Case{64, {"verify-0000.part"}, {64u << 20}},
                          Case{65, {"verify-0000.part", "verify-0001.part"}, {64u << 20, 1u << 20}}}) {
        testsupport::TempDir target;
        CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096));
        std::vector<std::string> seen;
        std::vector<std::uintmax_t> sizes;
        const auto result = tester.runIntegrityVerification(target.path(), "Stick", c.size, never,
                                                            [&](const CapacityVerifyProgress& p) {
                                                                if (!isLastWrite(p)) return;
                                                                const auto run = onlyRunFolder(target.path());
                                                                seen = entriesOf(run);
                                                                for (const auto& name : seen) {
                                                                    sizes.push_back(fs::file_size(run / name));
                                                                }
                                                            });
        EXPECT_EQ(seen, c.parts);
        EXPECT_EQ(sizes, c.bytes);
        EXPECT_TRUE(result.passed);
        EXPECT_EQ(result.testedMegabytes, c.size);
        EXPECT_EQ(result.blocksWritten, c.size);
        EXPECT_EQ(result.blocksVerifiedOK, c.size);
        EXPECT_EQ(result.corruptedBlocks, 0);
        EXPECT_EQ(result.volumeName, "Stick");
        EXPECT_TRUE(entriesOf(target.path()).empty());
        if (c.size == 64) {
            EXPECT_EQ(result.verdictEN,
                      "GENUINE & INTACT: All 64 MiB passed cold byte-for-byte verification with zero corruption.");
        }
    }
}

TEST(CapacityIntegrityTester, SmallSizesRunAsFourBlocksWithProgressAfterEachBlock) {
    for (const std::int64_t requested : {0, 3}) {
        testsupport::TempDir target;
        CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(0));  // no free-space figure: tested anyway
        std::vector<CapacityVerifyProgress> reports;
        const auto result = tester.runIntegrityVerification(target.path(), "Stick", requested, never,
                                                            [&](const auto& p) { reports.push_back(p); });
        EXPECT_EQ(result.testedMegabytes, 4);
        EXPECT_TRUE(result.passed);
        ASSERT_EQ(reports.size(), 8u);
        EXPECT_EQ(reports[1].phaseEN, "Writing cryptographic test pattern (2/4 MiB)\u2026");
        EXPECT_DOUBLE_EQ(reports[1].fraction, 0.25);
        EXPECT_EQ(reports[6].phaseTR, "Geri okuma bütünlüğü doğrulanıyor (3/4 MiB)\u2026");
        EXPECT_DOUBLE_EQ(reports[7].fraction, 1.0);
    }
}

// A killed run cannot tidy up; the next run on the folder does, before it sizes itself by the free space.
TEST(CapacityIntegrityTester, RunFolderCarriesItsProcessAndFoldersOfEndedRunsAreCleared) {
    testsupport::TempDir target;
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const auto stale = target / (".drevon-capacity-verify-" + std::to_string(ended) + "-A");
    fs::create_directory(stale);
    testsupport::writeFile(stale / "verify-0000.part", std::string(1 << 20, 'x'));
    const auto running = ".drevon-capacity-verify-1-B";  // init never ends
    fs::create_directory(target / running);

    CapacityIntegrityTester tooSmall(FakeVolumeInfo::withFreeMiB(100));
    const auto error = expectCapacityError(
        [&] { tooSmall.runIntegrityVerification(target.path(), "Stick", 90, never, nullptr); });
    EXPECT_EQ(error.kind(), CapacityVerifyError::Kind::insufficientFreeSpace);
    EXPECT_EQ(entriesOf(target.path()), std::vector<std::string>{running});

    fs::remove(target / running);
    CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096));
    std::string runFolder;
    tester.runIntegrityVerification(target.path(), "Stick", 4, never, [&](const CapacityVerifyProgress&) {
        if (runFolder.empty()) runFolder = onlyRunFolder(target.path()).filename();
    });
    EXPECT_TRUE(runFolder.starts_with(".drevon-capacity-verify-" + std::to_string(::getpid()) + "-")) << runFolder;
}

TEST(CapacityIntegrityTester, EachBlockIsOneWriteAndOneRead) {
    testsupport::TempDir target;
    CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096));
    const auto before = testsupport::processIoCalls();
    const auto result = tester.runIntegrityVerification(target.path(), "Stick", 16, never, nullptr);
    const auto after = testsupport::processIoCalls();
    EXPECT_TRUE(result.passed);
    // The sanitizers of test builds and the run's own bookkeeping make a few calls of their own, so
    // writes are counted from below; reads are 16 verifying reads and a few more, while a write from
    // unaligned memory would read its block back first, doubling them.
    EXPECT_GE(after.writes - before.writes, 16u);
    EXPECT_LT(after.reads - before.reads, 32u);
}

TEST(CapacityIntegrityTester, RefusesBeforeWritingWhenSpaceIsShortOrVolumeReadOnly) {
    testsupport::TempDir target;
    struct Case {
        std::int64_t freeMiB, size, required, available;
    };
    for (const auto& c : {Case{100, 90, 106, 100}, Case{100, 10'000, 8208, 100}}) {
        CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(c.freeMiB));
        const auto error = expectCapacityError(
            [&] { tester.runIntegrityVerification(target.path(), "Stick", c.size, never, nullptr); });
        EXPECT_EQ(error.kind(), CapacityVerifyError::Kind::insufficientFreeSpace);
        EXPECT_EQ(error.requiredMB(), c.required);
        EXPECT_EQ(error.availableMB(), c.available);
    }
    EXPECT_EQ(std::string(CapacityVerifyError::insufficientFreeSpace(106, 100).what()),
              "Not enough free space for capacity integrity test (need 106 MiB, available 100 MiB).");

    CapacityIntegrityTester readOnly(FakeVolumeInfo::withFreeMiB(4096, true));
    const auto error = expectCapacityError(
        [&] { readOnly.runIntegrityVerification(target.path(), "Stick", 4, never, nullptr); });
    EXPECT_EQ(error.kind(), CapacityVerifyError::Kind::readOnlyTarget);
    EXPECT_EQ(error.detail(), target.path().string());

    CapacityIntegrityTester unknown(std::make_shared<FakeVolumeInfo>(std::nullopt));
    EXPECT_THROW(unknown.runIntegrityVerification(target.path(), "Stick", 4, never, nullptr), std::system_error);
    EXPECT_TRUE(entriesOf(target.path()).empty());
}

TEST(CapacityIntegrityTester, PartFileGoneBeforeVerifyCountsAllItsBlocksCorrupted) {
    testsupport::TempDir target;
    CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096));
    const auto result = tester.runIntegrityVerification(target.path(), "Stick", 65, never, [&](const auto& p) {
        if (isLastWrite(p)) fs::remove(onlyRunFolder(target.path()) / "verify-0000.part");
    });
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.corruptedBlocks, 64);
    EXPECT_EQ(result.blocksVerifiedOK, 1);
    EXPECT_EQ(result.verdictEN.rfind("CORRUPTION / FAKE CAPACITY DETECTED: 64 of 65 MiB", 0), 0u);
    EXPECT_TRUE(entriesOf(target.path()).empty());
}

// A failed write names its part file and where in it the write failed, and says the run's files are gone.
TEST(CapacityIntegrityTester, CancelOrWriteFailureLeavesNothingBehind) {
    using Step = CapacityWriteFailure::Step;
    struct Case {
        const char* name;
        std::string phase;
        CapacityVerifyError::Kind kind;
        std::string detail;
        std::optional<CapacityWriteFailure> where;
        std::string place;  // in the English description
    };
    // The fourth block of the run meets a full volume.
    const OverlappedBlockWriter::WriteCall fullAfterThree = [](const auto& file, const void* data, std::size_t count,
                                                               std::uint64_t offset) {
        if (offset == 3 * kMiB) return WriteOutcome{0, ENOSPC};
        return drevon::writeThroughCache(file, data, count, offset);
    };
    // Data that never reached the medium is a failed write, not a fast one.
    const OverlappedBlockWriter::FlushCall flushFails = [](const auto&) { return EIO; };
    const Case cases[] = {
        {"cancel while writing", "Writing", CapacityVerifyError::Kind::cancelled, "", std::nullopt, ""},
        {"cancel while verifying", "Verifying", CapacityVerifyError::Kind::cancelled, "", std::nullopt, ""},
        {"next part file taken", "", CapacityVerifyError::Kind::ioFailed, "File exists",
         CapacityWriteFailure{"verify-0001.part", std::nullopt, Step::create, ""},
         "File exists (verify-0001.part, as it was created). The test files were removed."},
        {"a write fails", "-", CapacityVerifyError::Kind::ioFailed, "No space left on device",
         CapacityWriteFailure{"verify-0000.part", 3, Step::write, ""},
         "No space left on device (verify-0000.part at 3 MiB, as it was written). The test files were removed."},
        {"a flush fails", "flush", CapacityVerifyError::Kind::ioFailed, "Input/output error",
         CapacityWriteFailure{"verify-0000.part", std::nullopt, Step::flush, ""},
         "Input/output error (verify-0000.part, as it was flushed to the medium). The test files were removed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir target;
        CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096),
                                       c.phase == "-" ? fullAfterThree : drevon::writeThroughCache,
                                       c.phase == "flush" ? flushFails : drevon::flushToMedium);
        bool stop = false;
        const auto error = expectCapacityError([&] {
            tester.runIntegrityVerification(
                target.path(), "Stick", 66, [&] { return stop; },
                [&](const CapacityVerifyProgress& p) {
                    if (c.phase.empty()) {
                        // An existing file is never written over: the next part file cannot be made.
                        if (p.processedMB == 2) testsupport::writeFile(onlyRunFolder(target.path()) / "verify-0001.part", "x");
                    } else if (p.phaseEN.starts_with(c.phase) && p.processedMB >= 2) {
                        stop = true;
                    }
                });
        });
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.detail(), c.detail);
        EXPECT_EQ(error.where(), c.where);
        EXPECT_TRUE(std::string(error.what()).ends_with(c.place)) << error.what();
        EXPECT_TRUE(entriesOf(target.path()).empty());
    }
}

// A medium that takes the writes into the page cache and fails them on their way to the medium: the write-back's
// error is the run's outcome, with the part file and the place, never blocks found corrupted when read back; and the
// run's files are gone from the medium.
TEST(CapacityIntegrityTester, AMediumThatFailsWriteBackGetsTheIOErrorWithItsPlace) {
    testsupport::TempDir dir;
    const capacitytest::WriteFailingVolume volume(dir.path(), 16 * kMiB);
    if (volume.unavailable()) GTEST_SKIP() << *volume.unavailable();
    const auto error = expectCapacityError(
        [&] { CapacityIntegrityTester().runIntegrityVerification(volume.mountPoint(), "Stick", 16, never, nullptr); });
    EXPECT_EQ(error.kind(), CapacityVerifyError::Kind::ioFailed);
    EXPECT_EQ(error.detail(), "Input/output error");
    ASSERT_TRUE(error.where());
    EXPECT_EQ(error.where()->partFile, "verify-0000.part");
    EXPECT_EQ(error.where()->step, CapacityWriteFailure::Step::writeBack);
    EXPECT_EQ(error.where()->leftBehind, "");
    EXPECT_EQ(entriesOf(volume.mountPoint()), std::vector<std::string>{"lost+found"});
}

// What the run could not remove is named, so nothing stays behind unsaid.
TEST(CapacityIntegrityTester, AFailedRunNamesWhatItCouldNotRemove) {
    if (::geteuid() != 0) GTEST_SKIP() << "an immutable file needs root";
    testsupport::TempDir target;
    fs::path kept;
    CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096), drevon::writeThroughCache,
                                   [](const auto&) { return EIO; });
    bool immutable = false;
    const auto error = expectCapacityError([&] {
        tester.runIntegrityVerification(target.path(), "Stick", 8, never, [&](const CapacityVerifyProgress& p) {
            if (p.processedMB != 1 || !kept.empty()) return;
            kept = onlyRunFolder(target.path()) / "kept";
            testsupport::writeFile(kept, "x");
            immutable = setImmutable(kept, true);
        });
    });
    if (!immutable) GTEST_SKIP() << "this file system keeps no immutable files";
    ASSERT_TRUE(error.where());
    EXPECT_EQ(error.where()->leftBehind, kept.parent_path().string());
    EXPECT_TRUE(std::string(error.what()).ends_with("The test files could not be removed: delete " +
                                                     kept.parent_path().string() + " yourself."))
        << error.what();
    EXPECT_TRUE(error.descriptionTR().ends_with("Test dosyaları silinemedi: " + kept.parent_path().string() +
                                                " klasörünü kendiniz silin."));
    setImmutable(kept, false);
}

// Verify compares each block with the pattern of its own number, so one bad block shows up as the verify
// phase passes it, whichever part file it is in, whether it reads back different or cannot be read at all;
// blocks are read several at a time, and a read that fails takes only its own block down.
TEST(CapacityIntegrityTester, CorruptedBlockIsFoundAtItsOffset) {
    struct Case {
        std::int64_t size, block;
        std::int64_t reportBefore, reportAfter;  // verify reports either side of the block
        bool unreadable;                         // else one of its bytes is flipped
    };
    for (const auto& c : {Case{8, 5, 5, 6, false}, Case{66, 65, 64, 66, false}, Case{8, 5, 5, 6, true},
                          Case{66, 64, 64, 66, true}, Case{130, 127, 124, 128, true}}) {
        SCOPED_TRACE(fmt::format("block {} of {}{}", c.block, c.size, c.unreadable ? ", unreadable" : ""));
        const auto partName = fmt::format("verify-{:04d}.part", c.block / CapacityIntegrityTester::kBlocksPerPartFile);
        const auto blockAt = static_cast<std::uint64_t>((c.block % CapacityIntegrityTester::kBlocksPerPartFile) * kMiB);
        const OverlappedBlockReader::ReadCall read = [&](const host::UncachedFile& file, void* buffer,
                                                         std::size_t count, std::uint64_t offset) -> ssize_t {
            if (c.unreadable && offset <= blockAt && blockAt < offset + count && fileNameOf(file.fd()) == partName) {
                errno = EIO;
                return -1;
            }
            return OverlappedBlockReader::readBlock(file, buffer, count, offset);
        };
        testsupport::TempDir target;
        CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096), drevon::writeThroughCache,
                                       drevon::flushToMedium, read);
        std::map<std::int64_t, std::int64_t> corruptedAt;
        const auto result = tester.runIntegrityVerification(target.path(), "Stick", c.size, never, [&](const auto& p) {
            if (isLastWrite(p) && !c.unreadable) {
                std::fstream file(onlyRunFolder(target.path()) / partName, std::ios::in | std::ios::out | std::ios::binary);
                const auto at = static_cast<std::streamoff>(blockAt + 4099);
                char byte = 0;
                file.seekg(at).read(&byte, 1);
                byte = static_cast<char>(~byte);
                file.seekp(at).write(&byte, 1);
            } else if (p.phaseEN.starts_with("Verifying")) {
                corruptedAt[p.processedMB] = p.corruptedBlocks;
            }
        });
        EXPECT_FALSE(result.passed);
        EXPECT_EQ(result.corruptedBlocks, 1);
        EXPECT_EQ(result.blocksVerifiedOK, c.size - 1);
        EXPECT_EQ(corruptedAt[c.reportBefore], 0);
        EXPECT_EQ(corruptedAt[c.reportAfter], 1);
    }
}

// The disk is never left waiting while a block is made: the next block is made and sent down while
// the write before it has not returned. The first write is held until the second one arrives; a
// loop that makes a block only after the last write returned never sends it.
TEST(CapacityIntegrityTester, NextBlockGoesDownWhileTheLastIsStillBeingWritten) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint8_t> first, second;
    bool secondCameWhileFirstHeld = false;
    const OverlappedBlockWriter::WriteCall write = [&](const auto& file, const void* data, std::size_t count,
                                                       std::uint64_t offset) {
        std::unique_lock lock(mutex);
        offsets.push_back(offset);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (offsets.size() == 1) {
            first.assign(bytes, bytes + count);
            // Generous, so only a loop that never sends the second block waits it out.
            secondCameWhileFirstHeld =
                arrived.wait_for(lock, std::chrono::seconds(30), [&] { return offsets.size() > 1; });
            // Nothing may be made into a buffer while its write is on the way.
            EXPECT_EQ(std::memcmp(first.data(), bytes, count), 0);
        } else if (offsets.size() == 2) {
            second.assign(bytes, bytes + count);
            arrived.notify_all();
        }
        lock.unlock();
        return drevon::writeThroughCache(file, data, count, offset);
    };
    testsupport::TempDir target;
    CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096), write);
    const auto result = tester.runIntegrityVerification(target.path(), "Stick", 8, never, nullptr);
    EXPECT_TRUE(secondCameWhileFirstHeld);
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_EQ(offsets[1], static_cast<std::uint64_t>(kMiB));
    EXPECT_NE(first, second);
    // What went down is what verify expects of each block, the held one included.
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(offsets.size(), 8u);
}

std::string partNameOf(const host::FileDescriptor& file) {
    return fs::read_symlink("/proc/self/fd/" + std::to_string(file.get())).filename().string();
}

// A part file's flush never holds up the writes, and the writes are never more than two flushing part
// files ahead of the medium: the first part's flush is held until the second part has been written whole
// (a run that flushes each part before it writes the next never gets there), and then a while longer, in
// which the third part must not be begun (a run that never waits for a flush goes on into it). Verify
// reads only once every part file is on the medium.
TEST(CapacityIntegrityTester, PartFilesAreFlushedBehindTheWritesAndAtMostTwoAhead) {
    constexpr auto kPart = CapacityIntegrityTester::kBlocksPerPartFile;
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t writes = 0;
    std::vector<std::string> flushed;  // part files whose flush has returned, in that order
    bool nextPartWrittenWhileFirstHeld = false;
    bool thirdPartBegunWhileFirstHeld = false;
    const OverlappedBlockWriter::WriteCall write = [&](const host::FileDescriptor& file, const void* data,
                                                       std::size_t count, std::uint64_t offset) {
        const auto outcome = drevon::writeThroughCache(file, data, count, offset);
        const auto name = partNameOf(file);
        const std::lock_guard lock(mutex);
        if (name == "verify-0002.part" && flushed.empty()) thirdPartBegunWhileFirstHeld = true;
        ++writes;
        changed.notify_all();
        return outcome;
    };
    const OverlappedBlockWriter::FlushCall flush = [&](const host::FileDescriptor& file) {
        const auto name = partNameOf(file);
        std::unique_lock lock(mutex);
        if (flushed.empty()) {
            // Generous, so only a run whose writes wait for this flush waits it out.
            nextPartWrittenWhileFirstHeld =
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return writes >= 2 * kPart; });
            changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return writes > 2 * kPart; });
        }
        lock.unlock();
        const int error = drevon::flushToMedium(file);
        lock.lock();
        flushed.push_back(name);
        return error;
    };
    testsupport::TempDir target;
    CapacityIntegrityTester tester(FakeVolumeInfo::withFreeMiB(4096), write, flush);
    std::optional<std::vector<std::string>> flushedBeforeVerify;
    const auto result = tester.runIntegrityVerification(target.path(), "Stick", 3 * kPart + 2, never, [&](const auto& p) {
        const std::lock_guard lock(mutex);
        if (p.phaseEN.starts_with("Verifying") && !flushedBeforeVerify) flushedBeforeVerify = flushed;
    });
    EXPECT_TRUE(nextPartWrittenWhileFirstHeld);
    EXPECT_FALSE(thirdPartBegunWhileFirstHeld);
    const std::vector<std::string> everyPart{"verify-0000.part", "verify-0001.part", "verify-0002.part",
                                             "verify-0003.part"};
    EXPECT_EQ(flushedBeforeVerify, everyPart);
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(writes, 3 * kPart + 2);
}

}  // namespace
