/*
 * Runs the scanner that reads files twice and compares the two passes, against real files, mounted
 * volumes and a medium that can be told to fail. Most expectations count chunks of 256 KiB, so 1
 * MiB is 4 chunks and 8 MiB is 32. Where a difference or a change at an exact moment is needed,
 * the scanner is built with a hook that receives the file, the pass number, the offset and the
 * writable bytes of a chunk. Tests that need mounts or a failing medium skip when the machine
 * cannot provide them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <fstream>

#include "DrevonCore/Engine/DataConsistencyScanner.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/MountedImage.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using drevon::DataConsistencyProgress;
using drevon::DataConsistencyScanner;
using drevon::SurfaceScanError;

const auto never = [] { return false; };
constexpr std::uintmax_t kMiB = 1 << 20;

// Writes the bytes out instead of just setting a size, because the scanner passes over holes.
// Every 97th byte depends on the block's position, so blocks differ: the first byte is 0 in the
// first block and 163 in the second (65536 / 97 = 675, low eight bits 163).
void makeFile(const fs::path& path, std::uintmax_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string block(65536, '\0');
    for (std::uintmax_t at = 0; at < bytes; at += block.size()) {
        for (std::size_t i = 0; i < block.size(); i += 97) block[i] = static_cast<char>((at / 97 + i) & 0xFF);
        // The last write is cut to what remains, so a size of 3000 gives 3000 bytes and not a full
        // 64 KiB block.
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(block.size(), bytes - at)));
    }
}

TEST(DataConsistencyScanner, ChecksTheFirstEightMiBOfALargeFile) {
    testsupport::TempDir root;
    makeFile(root / "big.bin", 20 * kMiB);
    std::vector<DataConsistencyProgress> reports;
    const auto result = DataConsistencyScanner().verifyReadConsistency(
        root.path().string(), "Data", 64, never, [&](const auto& p) { reports.push_back(p); });
    // 8 MiB in chunks of 262144 bytes makes 32, although the file holds 20 MiB and the budget
    // would allow 64.
    EXPECT_EQ(result.chunksCompared, 32);
    // Bytes read in both passes are counted once, hence 8 MiB and not 16.
    EXPECT_EQ(result.bytesVerifiedTwice, 8u * kMiB);
    EXPECT_EQ(result.filesVerified, 1);
    EXPECT_EQ(result.hashMismatchCount, 0);
    EXPECT_TRUE(result.passed());
    EXPECT_FALSE(result.wasCancelled);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().phaseEN, "Verified bit-exact.");
    // The plan already contains the limit per file, so progress is measured against 8 MiB rather
    // than the file's full size.
    EXPECT_EQ(reports.back().totalPlannedBytes, 8u * kMiB);
}

// An ext4 image of the test attached to a loop device with direct I/O on and mounted; detached at scope end.
class DirectLoopVolume {
public:
    // Gives up quietly at the first step that fails and leaves mounted_ false, so callers must ask
    // mounted() before using the mount point.
    DirectLoopVolume(const fs::path& image, const fs::path& mountPoint) : mountPoint_(mountPoint) {
        if (::geteuid() != 0) return;
        // resize_file needs an existing file, so an empty one is created first.
        std::ofstream(image, std::ios::binary).close();
        fs::resize_file(image, 24 * kMiB);
        if (testsupport::runProgram("/usr/sbin/mkfs.ext4", {"-q", "-F", image.string()}).exitCode != 0) return;
        const auto attach = testsupport::runProgram("/usr/sbin/losetup", {"--direct-io=on", "-f", "--show", image.string()});
        if (attach.exitCode != 0) return;
        // losetup prints the device name followed by a newline, which must not end up in the
        // arguments of mount. The name is kept as soon as the device is attached, so the
        // destructor can detach it even when the mount then fails.
        device_ = attach.standardOutput.substr(0, attach.standardOutput.find('\n'));
        fs::create_directories(mountPoint);
        mounted_ = testsupport::runProgram("/usr/bin/mount", {"--", device_, mountPoint.string()}).exitCode == 0;
    }
    // Unmounts before detaching, because a mounted file system still holds the loop device. The
    // two conditions are separate since a device can be attached without ever having been mounted.
    ~DirectLoopVolume() {
        if (mounted_) testsupport::runProgram("/usr/bin/umount", {"--", mountPoint_.string()});
        if (!device_.empty()) testsupport::runProgram("/usr/sbin/losetup", {"-d", device_});
    }
    // A copy would unmount and detach the same device a second time when it is destroyed.
    DirectLoopVolume(const DirectLoopVolume&) = delete;
    DirectLoopVolume& operator=(const DirectLoopVolume&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& mountPoint() const { return mountPoint_; }

private:
    fs::path mountPoint_;
    std::string device_;
    bool mounted_ = false;
};

// The verdict calls cold only passes that reached the medium. A folder on the disk does, and so does a loop device
// with direct I/O on whose image lies on the disk. tmpfs refuses uncached reads; an ext4 image mounted through a
// loop device takes them, while the loop device reads its image through the host's page cache, which holds what was
// just written; a loop device with direct I/O on reads from memory all the same when its image lies on tmpfs or on
// such a loop device. An overlay whose upper layer is tmpfs, and a medium served in user space from memory, take
// uncached reads and answer them from memory. None of these can bypass the cache.
TEST(DataConsistencyScanner, TheVerdictCallsColdOnlyPassesThatReachedTheMedium) {
    testsupport::TempDir memory("drevon-tmpfs");
    const std::vector<std::string> mount{"-t", "tmpfs", "-o", "size=64m", "--", "none", memory.path().string()};
    const bool tmpfs = ::geteuid() == 0 && testsupport::runProgram("/usr/bin/mount", mount).exitCode == 0;
    // Remembers whether the whole set of volumes came up. A setup that fails does not end the test
    // here: the volumes that did come up are still checked, and the skip is reported at the end.
    bool everySetup = tmpfs;
    {  // what lies on the tmpfs goes before it is unmounted
        testsupport::TempDir imageFolder("drevon-loop-cache");
        testsupport::MountedImage image(imageFolder / "volume.img", imageFolder / "mnt", 64);
        testsupport::TempDir directFolder("drevon-loop-direct");
        DirectLoopVolume directOnDisk(directFolder / "volume.img", directFolder / "mnt");
        DirectLoopVolume directOnTmpfs(memory / "volume.img", directFolder / "mnt-tmpfs");
        // Its image lies inside the volume mounted by the image object above. Locals are destroyed
        // in reverse order, so this one is unmounted and detached before the volume that holds its
        // backing file; declaring it earlier would break that.
        DirectLoopVolume directOnCachedLoop(image.mountPoint() / "volume.img", directFolder / "mnt-stacked");
        testsupport::TempDir layers("drevon-overlay");
        // An overlay needs its upper and work directories on the same file system, so both go on
        // the tmpfs, while the lower layer stays outside it.
        fs::create_directories(memory / "upper");
        fs::create_directories(memory / "work");
        fs::create_directories(layers / "lower");
        fs::create_directories(layers / "merged");
        const std::string overlayLayers = "lowerdir=" + (layers / "lower").string() + ",upperdir=" +
                                          (memory / "upper").string() + ",workdir=" + (memory / "work").string();
        const bool overlay =
            tmpfs && testsupport::runProgram("/usr/bin/mount", {"-t", "overlay", "-o", overlayLayers, "--", "overlay",
                                                                (layers / "merged").string()})
                             .exitCode == 0;
        testsupport::TempDir served("drevon-user-space");
        testsupport::FailingMedium userSpace(served.path(), 8 * kMiB);
        struct Case {
            fs::path root;
            bool cold;
        };
        testsupport::TempDir disk("drevon-cache-bypass");
        // The plain folder needs no setup and is in the list whatever else failed. The others join
        // when their setup succeeded, each with the answer expected of it.
        std::vector<Case> cases{{disk.path(), true}};
        if (tmpfs) cases.push_back({memory.path(), false});
        if (image.mounted()) cases.push_back({image.mountPoint(), false});
        if (directOnDisk.mounted()) cases.push_back({directOnDisk.mountPoint(), true});
        if (directOnTmpfs.mounted()) cases.push_back({directOnTmpfs.mountPoint(), false});
        if (directOnCachedLoop.mounted()) cases.push_back({directOnCachedLoop.mountPoint(), false});
        if (overlay) cases.push_back({layers / "merged", false});
        if (!userSpace.unavailable()) cases.push_back({userSpace.file(), false});
        for (const auto& [root, cold] : cases) {
            SCOPED_TRACE(root.string());
            // The user-space medium is itself a file and already has its 8 MiB, so nothing is
            // created for it. The other roots are directories and get a file to read.
            if (fs::is_directory(root)) makeFile(root / "a.bin", 8 * kMiB);
            const auto result = DataConsistencyScanner().verifyReadConsistency(root.string(), "Data", 64, never, nullptr);
            EXPECT_TRUE(result.passed());
            // The flag, the derived answer and both languages of the verdict must agree, and the
            // text has to say that the cache could not be bypassed exactly when the passes were
            // not cold.
            EXPECT_EQ(result.pageCacheBypassed, cold);
            EXPECT_EQ(result.passesWereCold(), cold);
            EXPECT_EQ(result.verdictEN().find("cold") != std::string::npos, cold) << result.verdictEN();
            EXPECT_EQ(result.verdictTR().find("soğuk") != std::string::npos, cold) << result.verdictTR();
            EXPECT_EQ(result.verdictEN().find("the page cache could not be bypassed") != std::string::npos, !cold);
            if (cold) {
                // A disk's reads are nowhere near memory speed.
                EXPECT_EQ(result.pass1ReadsAtMemorySpeed, 0) << result.pass1MBps << " MB/s";
                EXPECT_EQ(result.pass2ReadsAtMemorySpeed, 0) << result.pass2MBps << " MB/s";
            }
        }
        // No object owns the overlay mount, so it is unmounted by hand while its layers still
        // exist. Left mounted, it would keep the tmpfs busy and make the unmount after this block
        // fail.
        if (overlay) testsupport::runProgram("/usr/bin/umount", {"--", (layers / "merged").string()});
        everySetup = everySetup && image.mounted() && directOnDisk.mounted() && directOnTmpfs.mounted() &&
                     directOnCachedLoop.mounted() && overlay && !userSpace.unavailable();
    }
    if (tmpfs) testsupport::runProgram("/usr/bin/umount", {"--", memory.path().string()});
    // Comes after the cleanup and the checks, so a partly equipped machine has still tested what
    // it could and leaves no mounts behind.
    if (!everySetup) GTEST_SKIP() << "no tmpfs, overlay, user-space medium or loop device";
}

TEST(DataConsistencyScanner, BudgetIsClampedAndStopsTheRun) {
    testsupport::TempDir root;
    makeFile(root / "a" / "one.bin", 4 * kMiB);
    makeFile(root / "a" / "two.bin", 4 * kMiB);
    makeFile(root / "big.bin", 20 * kMiB);
    // Two files of 4 MiB share a budget of 4, so the first uses it up and the second is not
    // verified.
    const auto pair = DataConsistencyScanner().verifyReadConsistency((root / "a").string(), "Data", 4, never, nullptr);
    EXPECT_EQ(pair.filesVerified, 1);  // the budget is spent on the first
    EXPECT_EQ(pair.bytesVerifiedTwice, 4u * kMiB);
    // A budget of 1 is raised to the lower limit of 4, which shows as 4 MiB verified. The root may
    // be a single file as well as a folder.
    const auto clamped =
        DataConsistencyScanner().verifyReadConsistency((root / "big.bin").string(), "Data", 1, never, nullptr);
    EXPECT_EQ(clamped.bytesVerifiedTwice, 4u * kMiB);
}

TEST(DataConsistencyScanner, NothingCheckableThrowsUnlessCancelled) {
    testsupport::TempDir root;
    makeFile(root / "small.bin", 3000);
    fs::create_directory(root / "empty");
    makeFile(root / "linked" / "big.bin", kMiB);
    // The target is large enough to be checked, so the error for this root shows that a link given
    // as the root is not followed.
    fs::create_symlink(root / "linked" / "big.bin", root / "link.bin");
    fs::create_directory(root / "holes");
    std::ofstream(root / "holes" / "sparse.bin").close();
    // The size says 1 GiB but no data was written. Judged by its size alone, this file would look
    // checkable.
    fs::resize_file(root / "holes" / "sparse.bin", 1024 * kMiB);  // nothing of it on the medium
    for (const auto& path : {root / "small.bin", root / "empty", root / "link.bin", root / "missing", fs::path("/dev"),
                             root / "holes"}) {
        try {
            DataConsistencyScanner().verifyReadConsistency(path.string(), "Data", 4, never, nullptr);
            ADD_FAILURE() << path << " did not throw";
        } catch (const SurfaceScanError& error) {
            // A small file, an empty folder, a link, an absent path, /dev and a file of holes all
            // end in the same error kind, which carries the path just as the caller gave it.
            EXPECT_EQ(error.kind(), SurfaceScanError::Kind::noReadableFilesFound);
            EXPECT_EQ(error.path(), path.string());
        }
    }
    // The folder does contain a checkable file under "linked", but the first poll already cancels.
    // Having verified nothing is then a cancelled result and not an error.
    const auto cancelled = DataConsistencyScanner().verifyReadConsistency(root.path().string(), "Data", 4,
                                                                         [] { return true; }, nullptr);
    EXPECT_TRUE(cancelled.wasCancelled);
}

TEST(DataConsistencyScanner, OnlyTheDataBeforeAFilesFirstHoleIsRead) {
    testsupport::TempDir root;
    makeFile(root / "partly.bin", kMiB);
    // Growing the file adds a hole from 1 MiB to 64 MiB. Reading it would give zeros made up by
    // the file system, which say nothing about the medium, so 4 chunks are expected and not the 32
    // of a full 8 MiB.
    fs::resize_file(root / "partly.bin", 64 * kMiB);
    const auto result = DataConsistencyScanner().verifyReadConsistency(root.path().string(), "Data", 64, never, nullptr);
    EXPECT_EQ(result.chunksCompared, 4);
    EXPECT_EQ(result.bytesVerifiedTwice, kMiB);
    EXPECT_TRUE(result.passed());
}

TEST(DataConsistencyScanner, PassTwoDifferencesAreCountedAndTheFirstFiftyRecorded) {
    testsupport::TempDir root;
    makeFile(root / "one.bin", 8 * kMiB);
    makeFile(root / "two.bin", 8 * kMiB);
    int flipped = 0;
    // The hook changes the bytes before they are hashed, so one flipped bit in pass 2 looks like a
    // medium that answered differently. It stops after 60 of the 64 chunks, which is past the 50
    // that are recorded.
    DataConsistencyScanner unstable([&](const fs::path&, int pass, std::uint64_t, std::span<std::uint8_t> bytes) {
        if (pass == 2 && flipped < 60) {
            bytes[100] ^= 0x01;
            ++flipped;
        }
    });
    std::string finalPhase;
    const auto result = unstable.verifyReadConsistency(root.path().string(), "Data", 64, never,
                                                       [&](const auto& p) { finalPhase = p.phaseEN; });
    EXPECT_EQ(result.chunksCompared, 64);
    // The count goes on after the list is full: 60 differences are counted and 50 kept, so the
    // list's size must not be taken for the number of mismatches.
    EXPECT_EQ(result.hashMismatchCount, 60);
    ASSERT_EQ(result.mismatches.size(), 50u);
    const auto& first = result.mismatches.front();
    EXPECT_EQ(first.byteOffset, 0u);
    // Each record keeps 12 lower-case hex digits of either hash, enough here to show that the two
    // differ.
    EXPECT_EQ(first.pass1HashPrefix.size(), 12u);
    EXPECT_NE(first.pass1HashPrefix, first.pass2HashPrefix);
    EXPECT_EQ(first.pass1HashPrefix.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The second record lies one chunk further into the file, at 256 KiB.
    EXPECT_EQ(result.mismatches[1].byteOffset, 262144u);
    EXPECT_FALSE(result.passed());
    EXPECT_EQ(finalPhase, "Finished with findings.");
}

// A medium that fails a read in pass 1: the error the system gave is kept with the file, the chunks read before it
// are still compared, and nothing past it is.
TEST(DataConsistencyScanner, AReadTheMediumFailsIsKeptWithItsError) {
    testsupport::TempDir folder("drevon-failing-read");
    testsupport::FailingMedium medium(folder.path(), 8 * kMiB);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    // The bad range starts 4 KiB past 1 MiB, inside the fifth chunk, which leaves exactly the four
    // chunks before it to compare.
    medium.injectFaults({{kMiB + 4096, 4096}});
    const auto result =
        DataConsistencyScanner().verifyReadConsistency(medium.file().string(), "Data", 64, never, nullptr);
    EXPECT_EQ(result.readErrorCount, 1);
    EXPECT_EQ(result.readFailures, (std::vector<drevon::DataConsistencyReadFailure>{{medium.file().string(), EIO}}));
    EXPECT_EQ(result.chunksCompared, 4);
    // A file that was read in part still counts as verified, so this count alone does not mean
    // success; the read error is what makes the run fail.
    EXPECT_EQ(result.filesVerified, 1);
    EXPECT_FALSE(result.passed());
}

TEST(DataConsistencyScanner, FilesChangedBetweenThePassesAreNoMismatch) {
    testsupport::TempDir root;
    makeFile(root / "before.bin", kMiB);  // grows after pass 1: not compared, not verified
    makeFile(root / "during.bin", kMiB);  // grows while pass 2 reads it: the difference is ignored
    DataConsistencyScanner scanner([&](const fs::path& file, int pass, std::uint64_t offset, std::span<std::uint8_t> bytes) {
        // The first condition matches the last chunk of pass 1, at offset 786432 of 1 MiB, so the
        // file grows once its first reading is complete. The second matches the first chunk of
        // pass 2, when the comparison has already begun.
        const bool changeNow = (file.filename() == "before.bin" && pass == 1 && offset + bytes.size() == kMiB) ||
                               (file.filename() == "during.bin" && pass == 2 && offset == 0);
        if (!changeNow) return;
        // The temporary stream is closed at the end of the statement, so the file has grown on
        // disk before the scanner goes on.
        std::ofstream(file, std::ios::app) << "appended";
        // Appending leaves the first 1 MiB as it was, so a byte is flipped to create a real
        // difference, which must then be dropped because the file changed.
        if (pass == 2) bytes[0] ^= 0xFF;
    });
    const auto result = scanner.verifyReadConsistency(root.path().string(), "Data", 64, never, nullptr);
    EXPECT_EQ(result.hashMismatchCount, 0);
    EXPECT_EQ(result.filesVerified, 1);
    // The four chunks are those of during.bin; before.bin adds none.
    EXPECT_EQ(result.chunksCompared, 4);
}

// Writers that leave size and time as they were, or cut a file while pass 2 reads it: a change, not a finding.
TEST(DataConsistencyScanner, RewrittenOrCutFilesAreNeitherMismatchNorReadFailure) {
    // Overwrites the start of the file and then puts its access and modification times back, so
    // that neither size nor modification time gives the change away. The file's change time still
    // moves, as utimensat cannot set it back.
    const auto rewriteKeepingItsTime = [](const fs::path& file) {
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        // Opening for both reading and writing keeps the existing content and size. The stream
        // must be closed before the times are restored, since a later flush would move the
        // modification time again.
        std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << "rewritten in place";
        const std::array<timespec, 2> times{before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times.data(), 0), 0);
    };
    // Leaves 4096 bytes, so the reads of pass 2 that follow find the file ended where pass 1 found
    // data.
    const auto cut = [](const fs::path& file) { fs::resize_file(file, 4096); };
    struct Case {
        const char* name;
        int pass;
        std::uint64_t offset;
        std::function<void(const fs::path&)> change;
    };
    // The rewrite comes at offset 786432, the fourth chunk of pass 1, but touches the first bytes
    // of the file. Pass 1 has already read those, so it keeps the old content while pass 2 meets
    // the new.
    const std::vector<Case> cases{
        {"same size and time, rewritten during pass 1", 1, kMiB - 262'144, rewriteKeepingItsTime},
        {"cut to one page while pass 2 reads", 2, 0, cut},
    };
    for (const auto& [name, pass, offset, change] : cases) {
        SCOPED_TRACE(name);
        testsupport::TempDir root;
        // An unchanged file beside the changed one gives the run something to verify, so passed()
        // does not hang on the changed file alone.
        makeFile(root / "steady.bin", kMiB);
        makeFile(root / "changed.bin", 4 * kMiB);
        DataConsistencyScanner scanner([&](const fs::path& file, int seen, std::uint64_t at, std::span<std::uint8_t>) {
            if (file.filename() == "changed.bin" && seen == pass && at == offset) change(file);
        });
        const auto result = scanner.verifyReadConsistency(root.path().string(), "Data", 64, never, nullptr);
        EXPECT_EQ(result.hashMismatchCount, 0);
        EXPECT_EQ(result.readErrorCount, 0);
        EXPECT_TRUE(result.passed()) << result.verdictEN();
    }
}

TEST(DataConsistencyScanner, CancelledRunKeepsItsPartialCounts) {
    testsupport::TempDir root;
    makeFile(root / "one.bin", 8 * kMiB);
    int polls = 0;
    std::string finalPhase;
    const auto result = DataConsistencyScanner().verifyReadConsistency(
        root.path().string(), "Data", 64, [&] { return ++polls > 40; },  // entry, 32 pass-1 chunks, 7 of pass 2
        [&](const auto& p) { finalPhase = p.phaseEN; });
    EXPECT_TRUE(result.wasCancelled);
    EXPECT_EQ(result.chunksCompared, 7);
    // The file counts as verified although 7 of its 32 chunks were compared, so wasCancelled has
    // to be read along with the counts.
    EXPECT_EQ(result.filesVerified, 1);
    // A cancelled run closes with the same phase text as one that found mismatches, so the text
    // alone does not tell them apart.
    EXPECT_EQ(finalPhase, "Finished with findings.");
}

}  // namespace
