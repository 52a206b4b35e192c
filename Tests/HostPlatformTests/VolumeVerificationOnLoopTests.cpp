// The Linux disk utility's verification of file systems on real loop devices of this machine: images of the test's
// own, attached, mounted and written by the test, checked as root and as an ordinary user, with a PATH without
// /sbin. Each test takes down what it set up.

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <fstream>
#include <tuple>

#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "FileSystemLayouts.hpp"
#include "DiskUtilityVerifyRuns.hpp"
#include "SampleDiskImages.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/MountedVolume.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/TempDir.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ext4Image;
using testsupport::formattedImage;
using testsupport::ProgramRun;
using sample::DiskGroupNode;
using sample::notCheckedReason;
using sample::says;
using sample::verify;
using sample::verifyAsDiskMember;
using sample::verifyAsNobody;

using Mount = testsupport::MountedVolume;

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Where an exFAT volume keeps its allocation bitmap: the cluster its root folder's bitmap entry names.
std::pair<std::uint64_t, std::uint64_t> exfatBitmap(const fs::path& image) {
    const auto bytes = testsupport::readFile(image);
    const std::uint64_t sector = 1ULL << bytes[108];
    const auto cluster = sector << bytes[109];
    const auto clusterAt = [&](std::uint64_t number) { return littleEndian(bytes, 88, 4) * sector + (number - 2) * cluster; };
    const auto root = clusterAt(littleEndian(bytes, 96, 4));
    for (auto entry = root; entry < root + cluster; entry += 32) {
        if (static_cast<unsigned char>(bytes[entry]) == 0x81) return {clusterAt(littleEndian(bytes, entry + 20, 4)), cluster};
    }
    ADD_FAILURE() << "no bitmap entry in the root folder";
    return {0, 0};
}

// Without /sbin on PATH, fsck found no checker and reported success: a FAT whose two tables differ passed.
TEST(VerificationOnLoopDevices, FatAndExFatAreCheckedByTheirOwnCheckersWithoutSbinOnPath) {
    testsupport::TempDir dir("drevon-verify-fat");
    const auto fat = formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-n", "STICK"});
    const auto exfat = formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"});
    const auto damaged = dir / "damaged.img";
    fs::copy_file(fat, damaged);
    {
        // The first FAT's entries for clusters 2 and 3 say "in use" where the second says free.
        std::fstream bytes(damaged, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(4 * 512 + 4);
        bytes.write("\xff\xff\xff\xff", 4);
    }
    testsupport::AttachedImage healthyFat(fat), damagedFat(damaged);
    if (!healthyFat.attached()) GTEST_SKIP() << healthyFat.failure();

    // (The exFAT image is checked as an image file: its boot sector reads as a DOS table to the disk listing.)
    for (const auto& target : {"/dev/" + healthyFat.kernelName(), exfat.string()}) {
        const auto run = verify(target);
        EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
        EXPECT_TRUE(says(run, "appears to be OK")) << run.standardOutput;
    }
    EXPECT_TRUE(says(verify(exfat.string()), "Performing fsck.exfat -n " + exfat.string()));
    const auto run = verify("/dev/" + damagedFat.kernelName());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(says(run, "Performing fsck.fat -n /dev/" + damagedFat.kernelName())) << run.standardOutput;
    EXPECT_TRUE(says(run, "The volume STICK was found corrupt and needs to be repaired.")) << run.standardOutput;
}

// fsck.fat answers a refused open with 6, fsck.exfat and e2fsck with 8: an ordinary user's healthy volumes are not
// checked, with the rights a check needs, never found corrupt.
TEST(VerificationOnLoopDevices, AnOrdinaryUserIsToldTheRightsACheckNeeds) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root, which runs the disk utility as nobody";
    testsupport::TempDir dir("drevon-verify-nobody");
    testsupport::AttachedImage fat(formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {}));
    testsupport::AttachedImage exfat(formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {}));
    testsupport::AttachedImage ext(formattedImage(dir / "scratch.img", "/usr/sbin/mkfs.ext4", {"-q", "-F"}));
    if (!ext.attached()) GTEST_SKIP() << ext.failure();
    for (const auto* device : {&fat, &exfat, &ext}) {
        const auto path = "/dev/" + device->kernelName();
        const auto run = verifyAsNobody(path);
        EXPECT_EQ(run.exitCode, 1) << path;
        EXPECT_TRUE(says(run, " could not be checked: " + path + " could not be opened: permission denied; " +
                                  host::readAdviceFor(path) + "."))
            << run.standardOutput << run.standardError;
        EXPECT_FALSE(says(run, "corrupt")) << run.standardOutput;
    }
}

// fsck -n of a file system the kernel is writing gave FAILED and PASSED by turns on a healthy volume. Mounted
// read-write it gets no full pass: only what it recorded itself, and the word that a full check needs it unmounted
// or read-only. Mounted read-only it gets the full check.
TEST(VerificationOnLoopDevices, AVolumeBeingWrittenIsNotCheckedInFull) {
    testsupport::TempDir dir("drevon-verify-busy");
    const auto image = ext4Image(dir.path(), "busy");
    testsupport::AttachedImage attached(image, testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto device = "/dev/" + attached.kernelName();
    {
        Mount mounted(device, dir / "mnt", "rw");
        ASSERT_EQ(mounted.failure(), "");
        testsupport::BusyWriter writer(mounted.path());
        for (int run = 0; run < 3; ++run) {
            const auto answer = verify(device);
            EXPECT_EQ(answer.exitCode, 1);
            EXPECT_EQ(answer.standardError,
                      "The volume busy could not be checked: busy is mounted read-write, and a full check needs it "
                      "unmounted or mounted read-only; the file system itself records no errors (state: clean).\n")
                << answer.standardOutput;
            EXPECT_TRUE(says(answer, "Performing dumpe2fs -h " + device)) << answer.standardOutput;
            EXPECT_FALSE(says(answer, "e2fsck")) << answer.standardOutput;
        }
    }
    {
        Mount readOnly(device, dir / "mnt", "ro");
        ASSERT_EQ(readOnly.failure(), "");
        const auto answer = verify(device);
        EXPECT_EQ(answer.exitCode, 0) << answer.standardOutput << answer.standardError;
        EXPECT_TRUE(says(answer, "The volume busy appears to be OK.")) << answer.standardOutput;
    }

    // Errors the kernel recorded in the superblock are reported while it is mounted.
    for (const char* setting : {"error_count 3", "first_error_time 1765800000", "first_error_func ext4_lookup",
                                "state 3"}) {
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/debugfs", {"-w", "-R", std::string("ssv ") + setting, device})
                      .exitCode,
                  0);
    }
    Mount mounted(device, dir / "mnt", "rw");
    ASSERT_EQ(mounted.failure(), "");
    const auto answer = verify(device);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_TRUE(says(answer, "Error: the file system of busy recorded 3 error(s)")) << answer.standardOutput;
    EXPECT_TRUE(says(answer, "First error function: ext4_lookup")) << answer.standardOutput;
}

// e2fsck that hit a read error (exit 12) found no corruption: the medium failed, and a repair would write to it.
TEST(VerificationOnLoopDevices, AMediumThatFailsAReadIsNotCheckedAndNotRepaired) {
    testsupport::TempDir dir("drevon-verify-failing");
    const auto image =
        formattedImage(dir / "worn.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "4096", "-L", "worn"});
    for (const char* folder : {"mkdir photos", "mkdir photos/2026"}) {
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/debugfs", {"-w", "-R", folder, image.string()}).exitCode, 0);
    }
    // The block of the folder's entries, from the file system's own map.
    const auto blocks = testsupport::runProgram("/usr/sbin/debugfs", {"-R", "blocks photos", image.string()});
    const std::uint64_t block = std::stoull(blocks.standardOutput);
    testsupport::FailingMediumDevice medium(dir.path(), 16 << 20, std::chrono::milliseconds(0), image);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    medium.injectFaults({{block * 4096, 4096}});

    const auto answer = verify("/dev/" + medium.kernelName());
    EXPECT_EQ(answer.exitCode, 1);
    // Named by its label, or by its alias while another program's probe of the disk has not yet read the label.
    EXPECT_TRUE(says(answer, " could not be checked: the medium could not be read (")) << answer.standardError;
    EXPECT_TRUE(says(answer, "Input/output error")) << answer.standardOutput;
    EXPECT_TRUE(says(answer, "a repair would write to the failing medium, so copy what can still be read first."));
    EXPECT_FALSE(says(answer, "corrupt")) << answer.standardOutput;
    EXPECT_FALSE(says(answer, "needs to be repaired")) << answer.standardOutput;
}

// A FAT or exFAT medium that fails where the file system keeps its own records (the root folder, the bitmap) was
// found corrupt, with advice to repair it: its checker stopped at a read. It is not checked, and no repair is named.
TEST(VerificationOnLoopDevices, FatAndExFatMediaFailingInTheirRecordsAreNotChecked) {
    testsupport::TempDir dir("drevon-verify-failing-fat");
    struct Case {
        fs::path image;
        std::pair<std::uint64_t, std::uint64_t> failing;
        const char* label;
    };
    const auto fat = formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-F", "16", "-n", "STICK"});
    const auto exfat = formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"});
    for (const auto& c : {Case{fat, sample::fatRootFolder(fat), "STICK"}, Case{exfat, exfatBitmap(exfat), "CARD"}}) {
        SCOPED_TRACE(c.image.filename().string());
        fs::create_directories(dir / c.label);
        testsupport::FailingMediumDevice medium(dir / c.label, 16 << 20, std::chrono::milliseconds(0), c.image);
        if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
        const auto device = "/dev/" + medium.kernelName();
        // The disk's contents are probed while it still reads; then its cached blocks go, so the check reads it.
        testsupport::probedLine(device + " ", medium.kernelName(), c.label);
        medium.injectFaults({c.failing});
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);

        const auto answer = verify(device);
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_TRUE(says(answer, " could not be checked: the medium could not be read (")) << answer.standardOutput
                                                                                          << answer.standardError;
        EXPECT_FALSE(says(answer, "corrupt")) << answer.standardOutput;
        EXPECT_FALSE(says(answer, "Repair command")) << answer.standardOutput;
    }
}

// fsck.exfat says "failed to read upcase table" or "failed to read bitmap" also when the table's checksum or the
// bitmap's first cluster is wrong, on a medium that reads whole: the volume is corrupt, and gets its repair.
TEST(VerificationOnLoopDevices, ExFatWithABrokenUpcaseTableOrBitmapIsCorruptNotUnreadable) {
    testsupport::TempDir dir("drevon-verify-exfat-records");
    const auto exfat = formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"});
    const auto bytes = testsupport::readFile(exfat);
    const auto bitmapEntry = [&] {
        const std::uint64_t sector = 1ULL << bytes[108];
        const auto root = littleEndian(bytes, 88, 4) * sector + (littleEndian(bytes, 96, 4) - 2) * (sector << bytes[109]);
        for (auto entry = root;; entry += 32) {
            if (static_cast<unsigned char>(bytes[entry]) == 0x81) return entry;
        }
    }();
    struct Case {
        const char* name;
        std::uint64_t at;  // four bytes made 0x07ffffff
        const char* checkerSays;
    };
    // The upcase table's entry follows the bitmap's: its checksum at 4, the bitmap's first cluster at 20.
    for (const auto& c : {Case{"upcase.img", bitmapEntry + 32 + 4, "failed to read upcase table"},
                          Case{"bitmap.img", bitmapEntry + 20, "failed to read bitmap"}}) {
        SCOPED_TRACE(c.name);
        auto damaged = bytes;
        damaged.replace(c.at, 4, "\xff\xff\xff\x07", 4);
        testsupport::writeFile(dir / c.name, damaged);
        const auto answer = verify((dir / c.name).string());
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_TRUE(says(answer, c.checkerSays)) << answer.standardOutput << answer.standardError;
        EXPECT_TRUE(says(answer, "The volume " + std::string(c.name) + " was found corrupt and needs to be repaired.\n"
                                 "Repair command: fsck.exfat -y " + (dir / c.name).string() + "\n"))
            << answer.standardOutput << answer.standardError;
        EXPECT_FALSE(says(answer, "could not be")) << answer.standardError;
    }
}

// A superblock that reads whole but holds a wrong number was "not checked" on a volume of one group, where e2fsck
// has no backup superblock to open it by, and corrupt on one of six: corrupt on both.
TEST(VerificationOnLoopDevices, AnInvalidSuperblockIsCorruptWithOrWithoutABackup) {
    testsupport::TempDir dir("drevon-verify-superblock");
    for (const auto& [name, megabytes, block] : {std::tuple{"one-group.img", 16, "4096"}, std::tuple{"six-groups.img", 48, "1024"}}) {
        SCOPED_TRACE(name);
        const auto image = formattedImage(dir / name, "/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", block}, megabytes);
        // Its number of inodes per group made impossible.
        std::fstream(image, std::ios::in | std::ios::out | std::ios::binary).seekp(1024 + 40).write("\xff\xff\xff\x7f", 4);
        const auto answer = verify(image.string());
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_TRUE(says(answer, "was found corrupt and needs to be repaired.")) << answer.standardOutput
                                                                                << answer.standardError;
        EXPECT_FALSE(says(answer, "could not be checked")) << answer.standardError;
    }
}



// A member of the disk group may read a disk but not the kernel's log (dmesg is restricted), so no kernel line
// says that a read failed: an exFAT medium failing in its records was found corrupt, with a repair that would
// write to it. Reading the records again settles it, as root's kernel log does: not checked, and no repair. A
// volume that is corrupt on a medium that reads whole stays corrupt, with its repair, for the member as for root.
TEST(VerificationOnLoopDevices, ADiskGroupMemberIsToldAFailingMediumCouldNotBeRead) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    const auto* diskGroup = ::getgrnam("disk");
    ASSERT_NE(diskGroup, nullptr);
    testsupport::TempDir dir("drevon-verify-member");
    const auto exfat = formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"});
    const auto fat = formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-F", "16", "-n", "STICK"});
    struct Case {
        std::string name;
        fs::path image;
        std::pair<std::uint64_t, std::uint64_t> failing;
        const char* label;
    };
    std::vector<Case> cases;
    for (const auto& [name, range] : sample::exfatRecords(exfat)) cases.push_back({"exFAT " + name, exfat, range, "CARD"});
    cases.push_back({"FAT root folder", fat, sample::fatRootFolder(fat), "STICK"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = dir / std::to_string(&c - cases.data());
        fs::create_directories(folder);
        testsupport::FailingMediumDevice medium(folder, 16 << 20, std::chrono::milliseconds(0), c.image);
        if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
        const auto device = "/dev/" + medium.kernelName();
        const DiskGroupNode node(device, diskGroup->gr_gid);
        ASSERT_TRUE(node.made());
        testsupport::probedLine(device + " ", medium.kernelName(), c.label);
        medium.injectFaults({c.failing});
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);

        const auto answer = verifyAsDiskMember(device, diskGroup->gr_gid);
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_TRUE(says(answer, " could not be checked: the medium could not be read (")) << answer.standardOutput
                                                                                          << answer.standardError;
        EXPECT_FALSE(says(answer, "corrupt")) << answer.standardOutput;
        EXPECT_FALSE(says(answer, "Repair command")) << answer.standardOutput;
    }

    // The up-case table's checksum made wrong: fsck.exfat says it failed to read it, on a medium that reads whole.
    auto bytes = testsupport::readFile(exfat);
    const auto upcase = sample::exfatRecords(exfat).at("up-case table").first;
    bytes[upcase] = static_cast<char>(bytes[upcase] ^ 0x5a);
    testsupport::writeFile(dir / "upcase.img", bytes);
    testsupport::AttachedImage corrupt(dir / "upcase.img");
    if (!corrupt.attached()) GTEST_SKIP() << corrupt.failure();
    const auto device = "/dev/" + corrupt.kernelName();
    const DiskGroupNode node(device, diskGroup->gr_gid);
    testsupport::probedLine(device + " ", corrupt.kernelName(), "CARD");
    const auto answer = verifyAsDiskMember(device, diskGroup->gr_gid);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_TRUE(says(answer, "failed to read upcase table")) << answer.standardOutput << answer.standardError;
    EXPECT_TRUE(says(answer, "was found corrupt and needs to be repaired.\nRepair command: fsck.exfat -y " + device))
        << answer.standardOutput << answer.standardError;
}


// The checker's pass reads only the part of the tables in use, so a medium failing past it passed with "zero
// errors"; and root, who reads the kernel's log, and a member of the disk group, who does not, were given different
// reasons for one failing medium (fsck.exfat names no place where a folder failed; e2fsck named by its full path
// went unrecognised). Both are told the same: the medium could not be read, where it failed, and no repair.
TEST(VerificationOnLoopDevices, RootAndADiskGroupMemberAreToldTheSameOfAFailingMedium) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    const auto* diskGroup = ::getgrnam("disk");
    ASSERT_NE(diskGroup, nullptr);
    testsupport::TempDir dir("drevon-verify-same");
    const auto exfat = formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"});
    const auto ext4 = formattedImage(dir / "worn.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "4096", "-L", "worn"});
    const auto fat = formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-F", "16", "-n", "STICK"});
    const auto exfatBytes = testsupport::readFile(exfat);
    const std::uint64_t sector = 1ULL << exfatBytes[108];
    const auto tableEnd = (littleEndian(exfatBytes, 80, 4) + littleEndian(exfatBytes, 84, 4)) * sector;
    const auto bitmapBlock = [&] {
        const auto dump = testsupport::runProgram("/usr/sbin/dumpe2fs", {ext4.string()}).standardOutput;
        const auto at = dump.find("Block bitmap at ");
        return at == std::string::npos ? std::uint64_t{0} : std::uint64_t{std::stoull(dump.substr(at + 16))};
    }();
    ASSERT_NE(bitmapBlock, 0U);
    struct Case {
        std::string name;
        fs::path image;
        std::pair<std::uint64_t, std::uint64_t> failing;
        const char* label;
    };
    const auto folder = sample::exfatWithFolder(exfat, dir / "folder.img");
    const std::vector<Case> cases{
        {"exFAT allocation table past the clusters in use", exfat, {tableEnd - sector, sector}, "CARD"},
        {"exFAT subfolder", dir / "folder.img", folder, "CARD"},
        {"FAT16 second table's last sector", fat, {sample::fatRootFolder(fat).first - 512, 512}, "STICK"},
        {"ext4 group descriptors", ext4, {4096, 4096}, "worn"},
        {"ext4 block bitmap", ext4, {bitmapBlock * 4096, 4096}, "worn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = dir / std::to_string(&c - cases.data());
        fs::create_directories(folder);
        testsupport::FailingMediumDevice medium(folder, 16 << 20, std::chrono::milliseconds(0), c.image);
        if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
        const auto device = "/dev/" + medium.kernelName();
        const DiskGroupNode node(device, diskGroup->gr_gid);
        ASSERT_TRUE(node.made());
        testsupport::probedLine(device + " ", medium.kernelName(), c.label);
        medium.injectFaults({c.failing});
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);

        const auto asRoot = verify(device);
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);
        const auto asMember = verifyAsDiskMember(device, diskGroup->gr_gid);
        for (const auto* run : {&asRoot, &asMember}) {
            EXPECT_EQ(run->exitCode, 1);
            EXPECT_TRUE(says(*run, " could not be checked: the medium could not be read (")) << notCheckedReason(*run);
            EXPECT_FALSE(says(*run, "appears to be OK")) << run->standardOutput;
            EXPECT_FALSE(says(*run, "Repair command")) << run->standardOutput;
        }
        EXPECT_EQ(notCheckedReason(asRoot), notCheckedReason(asMember));
    }
}

// A FAT or exFAT volume whose boot sector the medium refuses was "no file system recognised", which invites a format;
// and an ext4 superblock failing at byte 1024 was said to fail "at byte 0", where the read of the first sectors began.
TEST(VerificationOnLoopDevices, AFailingBootSectorIsAMediumThatCouldNotBeRead) {
    testsupport::TempDir dir("drevon-verify-failing-boot");
    struct Case {
        const char* label;
        fs::path image;
        std::pair<std::uint64_t, std::uint64_t> failing;
    };
    for (const auto& c :
         {Case{"STICK", formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-n", "STICK"}), {0, 512}},
          Case{"CARD", formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"}), {0, 512}},
          Case{"worn", ext4Image(dir.path(), "worn"), {1024, 1024}}}) {
        SCOPED_TRACE(c.label);
        fs::create_directories(dir / c.label);
        testsupport::FailingMediumDevice medium(dir / c.label, 16 << 20, std::chrono::milliseconds(0), c.image);
        if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
        medium.injectFaults({c.failing});
        const auto device = "/dev/" + medium.kernelName();
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);

        const auto answer = verify(device);
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_TRUE(says(answer, " could not be checked: the medium could not be read (")) << answer.standardError;
        EXPECT_TRUE(says(answer, "at byte " + std::to_string(c.failing.first) + ": Input/output error"))
            << answer.standardError;
        EXPECT_FALSE(says(answer, "no file system recognised")) << answer.standardError;
        EXPECT_FALSE(says(answer, "Repair command")) << answer.standardOutput;
    }
}

// A corrupt volume whose folder is named "Input/output error" is corrupt, not unreadable: e2fsck's finding names
// the folder, which is no word of e2fsck's own. The finding is shown in e2fsck's words, with the repair.
TEST(VerificationOnLoopDevices, AFolderNamedForAReadErrorLeavesACorruptVolumeCorrupt) {
    testsupport::TempDir dir("drevon-verify-named");
    const auto image = ext4Image(dir.path(), "photos");
    testsupport::writeFile(dir / "x", "x");
    for (const auto& request : {std::string("mkdir Input"), std::string("mkdir \"Input/output error\""),
                                "write " + (dir / "x").string() + " \"Input/output error/x\"",
                                std::string("clri \"Input/output error/x\"")}) {
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/debugfs", {"-w", "-R", request, image.string()}).exitCode, 0);
    }
    const auto answer = verify(image.string());
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_TRUE(says(answer, "\nerror: Entry 'x' in /Input/output error (13) has deleted/unused inode 14.\n"))
        << answer.standardOutput;
    EXPECT_TRUE(says(answer, "The volume photos.img was found corrupt and needs to be repaired.\nRepair command: "
                             "e2fsck -f " + image.string() + "\n"))
        << answer.standardOutput;
    EXPECT_FALSE(says(answer, "could not be checked")) << answer.standardError;
}

// A line break in the folder of an image started a line of its own in the answer, where a folder's name could say
// that the volume is fine. The path is shown on its lines, the checker's words included.
TEST(VerificationOnLoopDevices, AnImageInAFolderWithALineBreakIsVerifiedOnItsLines) {
    testsupport::TempDir dir("drevon-verify-newline");
    const auto folder = dir / "x\nThe volume forged appears to be OK.";
    fs::create_directories(folder);
    const auto image = formattedImage(folder / "stick.img", "/usr/sbin/mkfs.vfat", {"-n", "STICK"});
    const auto answer = verify(image.string());
    EXPECT_EQ(answer.exitCode, 0) << answer.standardOutput << answer.standardError;
    const auto shown = host::withControlCharactersReplaced(image.string());
    EXPECT_TRUE(says(answer, "Started file system verification on " + shown + " (stick.img)\n")) << answer.standardOutput;
    for (const auto line : host::splitAtLineBreaks(answer.standardOutput)) {
        EXPECT_FALSE(line.starts_with("The volume forged")) << answer.standardOutput;
    }
}

// A partition read from the table, of which the kernel made no device, cannot be checked: that says nothing about it.
TEST(VerificationOnLoopDevices, APartitionWithoutADeviceIsNotChecked) {
    testsupport::TempDir dir("drevon-verify-table");
    const auto fileSystem = ext4Image(dir.path(), "archive", 8);
    sample::makeGptDisk(dir / "disk.img", {testsupport::readFile(fileSystem)});
    testsupport::AttachedImage attached(dir / "disk.img");
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto line =
        testsupport::probedLine("/dev/" + attached.kernelName() + "@1048576 ", attached.kernelName(), "archive");
    ASSERT_NE(line.find("Linux ext4 \"archive\""), std::string::npos) << line;
    const auto alias = line.substr(0, line.find(' '));

    const auto answer = verify(alias);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.standardError, "The volume archive could not be checked: the kernel made no device of " + alias +
                                        " (attach the disk with partition scanning).\n");

    // The whole disk holds a table, no file system: no checker runs, and it names no partition the next verify
    // would refuse, but how to attach the disk so that its partitions can be verified.
    const auto disk = alias.substr(0, alias.rfind('s'));
    const auto whole = verify(disk);
    EXPECT_EQ(whole.exitCode, 1);
    EXPECT_EQ(whole.standardError, "The volume " + disk + " could not be checked: " + disk + " holds a GPT partition "
                                       "table, not a file system; attach it with partition scanning (losetup -r -P) "
                                       "to verify its partitions.\n");
    EXPECT_EQ(whole.standardOutput, "");
}

}  // namespace
