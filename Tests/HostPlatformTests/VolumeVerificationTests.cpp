// The Linux disk utility's file-system verification, from the checker it picks to how it reads the checker's
// answer, without running anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "HostPlatform/DiskUtility/RecordedFileSystemState.hpp"
#include "HostPlatform/DiskUtility/KernelReadErrors.hpp"
#include "HostPlatform/DiskUtility/VolumeVerification.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace {

using host::VerifyPlan;
using host::VerifyTarget;

const VerifyTarget kExt{"disk4", "scratch", "/dev/loop4", "ext4"};
const VerifyTarget kFat{"disk4", "STICK", "/dev/loop4", "vfat"};
const VerifyTarget kExFat{"disk4", "CARD", "/dev/loop4", "exfat"};

auto installed(std::set<std::string> programs) {
    return [programs = std::move(programs)](const std::string& path) { return programs.contains(path); };
}
const auto everything = [](const std::string&) { return true; };

bool saysNotChecked(const host::ToolAnswer& answer) {
    return answer.exitCode == 1 && answer.standardError.find(" could not be checked: ") != std::string::npos;
}

// Each file system's own checker, by its full path and with the options it takes; never fsck's front end, which
// finds no checker without /sbin on PATH and then reports success.
TEST(VolumeVerification, EachFileSystemGetsItsOwnCheckerByFullPath) {
    struct Case {
        VerifyTarget target;
        std::set<std::string> programs;
        std::string executable;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {kExt, {"/usr/sbin/e2fsck"}, "/usr/sbin/e2fsck", {"-n", "-f", "/dev/loop4"}},
        {{"disk4", "old", "/dev/loop4", "ext2"}, {"/sbin/e2fsck"}, "/sbin/e2fsck", {"-n", "-f", "/dev/loop4"}},
        {kFat, {"/usr/sbin/fsck.vfat"}, "/usr/sbin/fsck.vfat", {"-n", "/dev/loop4"}},
        {{"disk4", "OLD", "/dev/loop4", "msdos"}, {"/usr/sbin/fsck.fat"}, "/usr/sbin/fsck.fat", {"-n", "/dev/loop4"}},
        // fsck.exfat prints its usage for -f.
        {kExFat, {"/usr/sbin/fsck.exfat"}, "/usr/sbin/fsck.exfat", {"-n", "/dev/loop4"}},
    };
    for (const auto& c : cases) {
        const auto plan = host::planVerification(c.target, installed(c.programs));
        ASSERT_TRUE(plan.command.has_value()) << c.target.fileSystemType;
        EXPECT_EQ(plan.kind, VerifyPlan::Kind::fullCheck);
        EXPECT_EQ(plan.command->executable, c.executable) << c.target.fileSystemType;
        EXPECT_EQ(plan.command->arguments, c.arguments) << c.target.fileSystemType;
    }

    const auto missing = host::planVerification(kExFat, installed({"/usr/sbin/e2fsck"}));
    EXPECT_FALSE(missing.command.has_value());
    EXPECT_EQ(missing.refusal.standardError, "Verification of ExFAT volumes needs fsck.exfat, which is not installed.\n");
    for (const auto& [type, refusal] : std::vector<std::pair<std::string, std::string>>{
             {"xfs", "Verification of Linux XFS volumes is not available: there is no read-only checker for xfs.\n"},
             {"crypto_LUKS", "Verification of crypto_LUKS volumes is not available: there is no read-only checker "
                             "for crypto_LUKS.\n"},
         }) {
        const auto plan = host::planVerification({"disk4", "media", "/dev/loop4", type}, everything);
        EXPECT_FALSE(plan.command.has_value()) << type;
        EXPECT_EQ(plan.refusal.standardError, refusal);
        EXPECT_EQ(plan.refusal.exitCode, 1);
    }
}

// The answer in the shape the verifier parses; e2fsck's notes about a volume mounted read-only are not problems of
// the volume.
TEST(VolumeVerification, ReportsInTheShapeTheVerifierParses) {
    const auto plan = host::planVerification(kExt, everything);
    const auto answer = host::verificationAnswer(
        kExt, *plan.command, 0, "Pass 1: Checking inodes, blocks, and sizes\n/dev/loop4: 11/2048 files\n",
        "e2fsck 1.47.0 (5-Feb-2023)\nWarning!  /dev/loop4 is mounted.\n"
        "Warning: skipping journal recovery because doing a read-only filesystem check.\n");
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.standardError, "");
    EXPECT_EQ(answer.standardOutput,
              "Started file system verification on disk4 (scratch)\n"
              "Verifying file system\n"
              "Performing e2fsck -n -f /dev/loop4\n"
              "Pass 1: Checking inodes, blocks, and sizes\n"
              "/dev/loop4: 11/2048 files\n"
              "e2fsck 1.47.0 (5-Feb-2023)\n"
              "The volume scratch appears to be OK.\n"
              "File system check exit code is 0.\n"
              "Finished file system verification on disk4 (scratch)\n");
}

// Each checker's exit status read by its own table: fsck.fat's 6 is a refused open, e2fsck's 8 an operational
// error; neither found anything about the volume.
TEST(VolumeVerification, ExitStatusesAreReadByEachCheckersOwnTable) {
    struct Case {
        VerifyTarget target;
        int exitCode;
        const char* checkerErrors;
        const char* refusal;
        enum { ok, corrupt, notChecked } verdict;
    };
    const Case cases[] = {
        {kFat, 0, "", "", Case::ok},
        {kFat, 1, "FATs differ but appear to be intact.\n", "", Case::corrupt},
        {kFat, 6, "open: Permission denied\n", "permission denied; run as root", Case::notChecked},
        {kFat, 2, "Usage: fsck.fat\n", "", Case::notChecked},
        {kExt, 4, "Inode 7 has illegal block(s).\n", "", Case::corrupt},
        {kExt, 8, "e2fsck: Permission denied while trying to open /dev/loop4\n", "permission denied; run as root",
         Case::notChecked},
        {kExFat, 1, "", "", Case::corrupt},
        {kExFat, 8, "open failed : /dev/loop4, Permission denied\n", "", Case::notChecked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.fileSystemType + " exit " + std::to_string(c.exitCode));
        const auto plan = host::planVerification(c.target, everything);
        host::MediumReads medium;
        medium.deviceRefusal = c.refusal;
        const auto answer = host::verificationAnswer(c.target, *plan.command, c.exitCode, "", c.checkerErrors, medium);
        const bool corrupt = answer.standardOutput.find("was found corrupt") != std::string::npos;
        EXPECT_EQ(answer.exitCode, c.verdict == Case::ok ? 0 : 1);
        EXPECT_EQ(answer.standardOutput.find("appears to be OK") != std::string::npos, c.verdict == Case::ok);
        EXPECT_EQ(corrupt, c.verdict == Case::corrupt) << answer.standardOutput;
        EXPECT_EQ(saysNotChecked(answer), c.verdict == Case::notChecked) << answer.standardError;
        if (c.verdict == Case::notChecked && *c.refusal != '\0') {
            EXPECT_EQ(answer.standardError, "The volume " + c.target.volumeName +
                                                " could not be checked: /dev/loop4 could not be opened: " + c.refusal +
                                                ".\n");
        }
    }
    // Without a refusal, the checker's last words say why it stopped.
    const auto plan = host::planVerification(kExFat, everything);
    const auto stopped = host::verificationAnswer(kExFat, *plan.command, 8, "", "open failed : /dev/loop4, Bad\n");
    EXPECT_EQ(stopped.standardError,
              "The volume CARD could not be checked: fsck.exfat stopped with exit code 8 (open failed : /dev/loop4, "
              "Bad).\n");
}

// A medium that failed a read says nothing about the file system on it, and a repair would write to it. A failed
// read is one the medium made: the kernel logs it while the checker reads, the bytes a checker's read-error line
// names fail again when read, or a record the file system's boot sector names fails when read. The checker's words
// alone are its findings when its records read whole (fsck.exfat says "failed to read upcase table" after a
// checksum that did not match), and a file named "Input/output error" is no read failure. Where neither the kernel
// nor the records can tell (the kernel log is root's), a claimed read failure is not checked, and gets no repair.
TEST(VolumeVerification, AReadFailureIsOneTheMediumMadeNeverTheCheckersWordsAlone) {
    using host::DeviceByteRange;
    using Records = host::RecordReads::Outcome;
    enum class Verdict { unreadable, corrupt, unconfirmed };
    struct Case {
        const char* name;
        VerifyTarget target;
        int exitCode;
        std::string errors;
        std::string kernelLine;
        std::vector<DeviceByteRange> failing;  // the bytes the tool's own read fails on
        Verdict verdict;
        std::string quoted = "";               // the line the reason quotes
        Records records = Records::allRead;    // what reading the file system's records again found
        bool kernelWatched = true;
    };
    const std::string bitmapFails = "reading the allocation bitmap failed at byte 2121728: Input/output error";
    const Case cases[] = {
        {"e2fsck, a block that fails again", kExt, 12,
         "Error reading directory block 1234 (Attempt to read block from filesystem resulted in short read) while "
         "reading directory.  Ignore error? no\nError while scanning inodes (8): Input/output error\n",
         "", {{1234 * 4096, 4096}}, Verdict::unreadable,
         "reading the bytes e2fsck could not read failed at byte 5054464: Input/output error"},
        {"fsck.fat, a short read that fails again", kFat, 1,
         "fsck.fat 4.2 (2021-01-31)\nGot 30720 bytes instead of 32690 at 34816\n", "", {{34816, 32690}},
         Verdict::unreadable, "reading the bytes fsck.fat could not read failed at byte 34816: Input/output error"},
        {"fsck.fat, a failed read that fails again", kFat, 1, "Read 512 bytes at 34816:Input/output error\n", "",
         {{34816, 512}}, Verdict::unreadable,
         "reading the bytes fsck.fat could not read failed at byte 34816: Input/output error"},
        {"fsck.exfat, a sector that fails again", kExFat, 4, "sector(12) read failed\n", "", {{12 * 512, 512}},
         Verdict::unreadable, "reading the bytes fsck.exfat could not read failed at byte 6144: Input/output error"},
        {"fsck.exfat, the bitmap while the kernel logs a failed read", kExFat, 4,
         "exfatprogs version : 1.2.0\nfailed to read bitmap\n", "I/O error, dev loop4, sector 68", {},
         Verdict::unreadable, "failed to read bitmap"},
        {"the kernel, while fsck.fat read", kFat, 1, "FATs differ but appear to be intact.\n",
         "I/O error, dev loop4, sector 68 op 0x0:(READ) flags 0x80700 phys_seg 1 prio class 2", {},
         Verdict::unreadable,
         "kernel: I/O error, dev loop4, sector 68 op 0x0:(READ) flags 0x80700 phys_seg 1 prio class 2"},
        // What the tool reads again comes before the kernel's word, which only root has: root and a member of the
        // disk group are told the same.
        {"e2fsck, a block that reads again while a record fails, the kernel watching", kExt, 8,
         "Error reading block 1235 (Input/output error).\n", "I/O error, dev loop4, sector 9872", {},
         Verdict::unreadable, bitmapFails, Records::failed},
        {"e2fsck by its full path, stopped at a refused read", kExt, 8,
         "/usr/sbin/e2fsck: Input/output error while trying to open /dev/loop4\n", "", {}, Verdict::unreadable,
         "/usr/sbin/e2fsck: Input/output error while trying to open /dev/loop4", Records::allRead, false},
        // A superblock that reads whole and that e2fsck finds invalid, with no backup to take over, is corrupt.
        {"e2fsck, a superblock it finds invalid", kExt, 8,
         "ext2fs_open2: Superblock checksum does not match superblock\n/usr/sbin/e2fsck: Superblock invalid, trying "
         "backup blocks...\n", "", {}, Verdict::corrupt, "", Records::allRead, false},
        {"e2fsck, a superblock it finds invalid on a failing medium", kExt, 8,
         "/usr/sbin/e2fsck: Superblock invalid, trying backup blocks...\n", "", {}, Verdict::unreadable,
         bitmapFails, Records::failed, false},
        // Without the kernel's word: the records the boot sector names, read again.
        {"fsck.exfat, the bitmap whose record fails when read", kExFat, 4,
         "exfatprogs version : 1.2.0\nfailed to read bitmap\n", "", {}, Verdict::unreadable, bitmapFails,
         Records::failed, false},
        {"fsck.fat, a finding while a record fails when read", kFat, 1, "FATs differ but appear to be intact.\n", "",
         {}, Verdict::unreadable, bitmapFails, Records::failed, false},
        {"fsck.exfat, the bitmap with records not located", kExFat, 4,
         "exfatprogs version : 1.2.0\nfailed to read bitmap\n", "", {}, Verdict::unconfirmed,
         "fsck.exfat said a read failed (failed to read bitmap), and whether the medium failed could not be told: the "
         "kernel's log of failed reads needs root, and the file system's records could not be located to be read "
         "again; a repair is not safe before that is known",
         Records::notLocated, false},
        {"fsck.exfat, the bitmap with records not located, the kernel silent", kExFat, 4,
         "exfatprogs version : 1.2.0\nfailed to read bitmap\n", "", {}, Verdict::corrupt, "", Records::notLocated},
        // The checker's words alone, on a medium that gives every byte.
        {"fsck.exfat, an upcase table whose checksum is wrong", kExFat, 4,
         "exfatprogs version : 1.2.0\ncorrupted upcase table 0xe619d30d (expected: 0x12345678)\n"
         "failed to read upcase table\nfailed to verify root directory.\n",
         "", {}, Verdict::corrupt, "", Records::allRead, false},
        {"fsck.exfat, a bitmap that starts past the end", kExFat, 4,
         "exfatprogs version : 1.2.0\ninvalid start cluster of allocate bitmap. 0x7ffffff\nfailed to read "
         "bitmap\nfailed to verify root directory.\n",
         "", {}, Verdict::corrupt},
        {"fsck.fat, a read that succeeds when read again", kFat, 1, "Read 512 bytes at 34816:Input/output error\n",
         "", {{1 << 20, 512}}, Verdict::corrupt},
        {"e2fsck, a folder named for the error", kExt, 4,
         "Entry 'x' in /Input/output error (13) has deleted/unused inode 14.  Clear? no\n", "", {}, Verdict::corrupt,
         "", Records::notLocated, false},
        {"e2fsck, an entry named for the error", kExt, 4,
         "Entry 'Input/output error' in / (2) has an incorrect filetype (was 1, should be 0).\nFix? no\n", "", {},
         Verdict::corrupt},
        {"fsck.exfat, a file named for the error", kExFat, 1,
         "ERROR: /sector(1) read failed: cluster is already allocated for the other file. truncated to 0 bytes at "
         "0x1000\n",
         "", {{512, 512}}, Verdict::corrupt},
        {"fsck.fat, a file named for the error", kFat, 1,
         "/Input/output error\n  File size is 4096 bytes, cluster chain length is 0.\n", "", {}, Verdict::corrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = host::planVerification(c.target, everything);
        host::MediumReads medium;
        medium.kernelLogWatched = c.kernelWatched;
        medium.kernelReadError = c.kernelLine;
        medium.firstFailure = [&](const std::vector<DeviceByteRange>& ranges) -> std::optional<std::string> {
            for (const auto& range : ranges) {
                if (std::find(c.failing.begin(), c.failing.end(), range) != c.failing.end()) {
                    return "byte " + std::to_string(range.offset) + ": Input/output error";
                }
            }
            return std::nullopt;
        };
        medium.readRecords = [&](host::RecordScope) {
            return host::RecordReads{c.records, c.records == Records::failed ? bitmapFails : ""};
        };
        const auto answer = host::verificationAnswer(c.target, *plan.command, c.exitCode, "", c.errors, medium);
        EXPECT_EQ(answer.exitCode, 1);
        if (c.verdict == Verdict::corrupt) {
            EXPECT_NE(answer.standardOutput.find("was found corrupt"), std::string::npos) << answer.standardOutput;
            EXPECT_NE(answer.standardOutput.find("Repair command: "), std::string::npos) << answer.standardOutput;
            EXPECT_FALSE(saysNotChecked(answer)) << answer.standardError;
            continue;
        }
        const auto reason = c.verdict == Verdict::unconfirmed
                                ? c.quoted
                                : "the medium could not be read (" + c.quoted + "); a repair would write to the "
                                  "failing medium, so copy what can still be read first";
        EXPECT_EQ(answer.standardError, "The volume " + c.target.volumeName + " could not be checked: " + reason + ".\n");
        EXPECT_EQ(answer.standardOutput.find("corrupt"), std::string::npos) << answer.standardOutput;
        EXPECT_EQ(answer.standardOutput.find("Repair command"), std::string::npos) << answer.standardOutput;
    }
    // A clean pass is clean, whatever the kernel said about another read of the disk.
    const auto plan = host::planVerification(kFat, everything);
    host::MediumReads kernelSaw;
    kernelSaw.kernelLogWatched = true;
    kernelSaw.kernelReadError = "I/O error, dev loop4, sector 9";
    EXPECT_EQ(host::verificationAnswer(kFat, *plan.command, 0, "", "", kernelSaw).exitCode, 0);
    // A pass reads only what is in use: where a record it left fails to read, the medium is failing.
    host::MediumReads recordFails;
    recordFails.readRecords = [&](host::RecordScope) { return host::RecordReads{Records::failed, bitmapFails}; };
    const auto passed = host::verificationAnswer(kFat, *plan.command, 0, "", "", recordFails);
    EXPECT_EQ(passed.exitCode, 1);
    EXPECT_NE(passed.standardError.find(" could not be checked: the medium could not be read (" + bitmapFails + ")"),
              std::string::npos)
        << passed.standardError;
    EXPECT_EQ(passed.standardOutput.find("appears to be OK"), std::string::npos) << passed.standardOutput;
}

// A pass vouches only for what was read: fsck.exfat that lost a folder to a failed read counted what it kept and
// passed; where its count is not that of the folders the tool read, the volume is not checked. What neither read
// is named beside the pass.
TEST(VolumeVerification, APassVouchesOnlyForWhatWasRead) {
    using Records = host::RecordReads::Outcome;
    struct Case {
        const char* name;
        VerifyTarget target;
        std::string output;
        host::FolderCount read;
        bool passes;
    };
    // fsck.fat counts every entry below the root as a file, its folders and the volume's label too.
    const std::string fatVersion = "fsck.fat 4.2 (2021-01-31)\n";
    const Case cases[] = {
        {"the same count", kExFat, "/dev/loop4: clean. directories 3, files 66\n", {3, 66}, true},
        {"fewer folders", kExFat, "/dev/loop4: clean. directories 2, files 66\n", {3, 66}, false},
        {"fewer files", kExFat, "/dev/loop4: clean. directories 3, files 33\n", {3, 66}, false},
        // A device named like a count says nothing: the count is read from the line's end.
        {"a name like a count", kExFat, "/tmp/x. directories 3, files 66: clean. directories 2, files 33\n", {3, 66},
         false},
        {"FAT, the same count", kFat, fatVersion + "/dev/loop4: 45 files, 44/8167 clusters\n", {4, 42}, true},
        {"FAT, a folder fewer", kFat, fatVersion + "/dev/loop4: 44 files, 43/8167 clusters\n", {4, 42}, false},
        {"FAT, a file more", kFat, fatVersion + "/dev/loop4: 46 files, 44/8167 clusters\n", {4, 42}, false},
        {"FAT, a name like a count", kFat, fatVersion + "/tmp/x: 45 files, 1/2 clusters: 3 files, 44/8167 clusters\n",
         {4, 42}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = host::planVerification(c.target, everything);
        host::MediumReads medium;
        medium.readRecords = [&](host::RecordScope scope) {
            EXPECT_EQ(scope, host::RecordScope::recordsAndFolders);
            host::RecordReads reads{Records::allRead, ""};
            reads.count = c.read;
            return reads;
        };
        const auto answer = host::verificationAnswer(c.target, *plan.command, 0, c.output, "", medium);
        EXPECT_EQ(answer.exitCode, c.passes ? 0 : 1) << answer.standardOutput << answer.standardError;
        if (c.passes) continue;
        EXPECT_NE(answer.standardError.find("The volume " + c.target.volumeName + " could not be checked: " +
                                            (c.target.fileSystemType == "vfat" ? "fsck.fat" : "fsck.exfat") +
                                            " counted "),
                  std::string::npos)
            << answer.standardError;
        EXPECT_EQ(answer.standardOutput.find("appears to be OK"), std::string::npos) << answer.standardOutput;
    }

    host::MediumReads unread;
    unread.readRecords = [](host::RecordScope) {
        return host::RecordReads{Records::allRead, "", {"the inode tables past the inodes in use (4085 inodes, 1022 KiB)"}};
    };
    const auto extPlan = host::planVerification(kExt, everything);
    const auto answer = host::verificationAnswer(kExt, *extPlan.command, 0, "", "", unread);
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_NE(answer.standardOutput.find("The volume scratch appears to be OK.\nNot read: the inode tables past the "
                                         "inodes in use (4085 inodes, 1022 KiB).\n"),
              std::string::npos)
        << answer.standardOutput;
}

// A checker's problems in its own words, each once where it stated it, with the command that repairs them; its
// answered questions and closing banner are left out.
TEST(VolumeVerification, AChecksProblemsAreShownInTheCheckersWordsWithTheRepair) {
    struct Case {
        VerifyTarget target;
        int exitCode;
        std::string output;
        std::vector<std::string> shown;  // consecutive lines of the answer
        std::string repair;
    };
    const Case cases[] = {
        {kExt, 4,
         "Pass 4: Checking reference counts\nInode 12 ref count is 5, should be 1.  Fix? no\n\n"
         "Pass 5: Checking group summary information\nBlock bitmap differences:  +(1000--1019) -1172\nFix? no\n\n"
         "scratch: ********** WARNING: Filesystem still has errors **********\n\n"
         "scratch: 12/4096 files (0.0% non-contiguous), 2326/16384 blocks\n",
         {"Pass 4: Checking reference counts", "error: Inode 12 ref count is 5, should be 1.",
          "Pass 5: Checking group summary information", "error: Block bitmap differences:  +(1000--1019) -1172",
          "scratch: 12/4096 files (0.0% non-contiguous), 2326/16384 blocks",
          "The volume scratch was found corrupt and needs to be repaired.", "Repair command: e2fsck -f /dev/loop4"},
         "e2fsck -f /dev/loop4"},
        {kFat, 1,
         "fsck.fat 4.2 (2021-01-31)\nFATs differ but appear to be intact.\n  Using first FAT.\n/DCIM/a.jpg\n"
         "  File size is 4096 bytes, cluster chain length is 0.\nLeaving filesystem unchanged.\n"
         "/dev/loop4: 1 files, 0/8167 clusters\n",
         {"fsck.fat 4.2 (2021-01-31)", "error: FATs differ but appear to be intact.", "  Using first FAT.",
          "error: /DCIM/a.jpg: File size is 4096 bytes, cluster chain length is 0.", "Leaving filesystem unchanged.",
          "/dev/loop4: 1 files, 0/8167 clusters"},
         "fsck.fat -a /dev/loop4"},
        {kExFat, 4,
         "exfatprogs version : 1.2.0\nboot region is corrupted. try to restore the region from backup. Fix (y/N)? n\n"
         "ERROR: /f: cluster is already allocated for other file.\n",
         {"exfatprogs version : 1.2.0", "error: boot region is corrupted. try to restore the region from backup.",
          "error: /f: cluster is already allocated for other file."},
         "fsck.exfat -y /dev/loop4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.fileSystemType);
        const auto plan = host::planVerification(c.target, everything);
        const auto answer = host::verificationAnswer(c.target, *plan.command, c.exitCode, c.output, "");
        std::string shown;
        for (const auto& line : c.shown) shown += line + "\n";
        EXPECT_NE(answer.standardOutput.find(shown), std::string::npos) << answer.standardOutput;
        EXPECT_NE(answer.standardOutput.find("Repair command: " + c.repair + "\n"), std::string::npos);
        EXPECT_EQ(answer.standardOutput.find("? n"), std::string::npos) << answer.standardOutput;
        EXPECT_EQ(answer.standardOutput.find("WARNING"), std::string::npos) << answer.standardOutput;
    }
}

// No checker can tell what a volume of no known type holds, and a whole disk's table is no file system: neither is
// checked, and the disk's partitions are named instead.
TEST(VolumeVerification, NothingRecognisedIsNotCheckedAndATableNamesItsPartitions) {
    struct Case {
        VerifyTarget target;
        std::string reason;
    };
    VerifyTarget blank{"disk4s2", "disk4s2", "/dev/loop4p2", ""};
    VerifyTarget disk{"disk4", "disk4", "/dev/loop4", ""};
    disk.partitionTableType = "gpt";
    disk.partitions = {"disk4s1 (archive, Linux ext4)", "disk4s2"};
    auto empty = disk;
    empty.partitionTableType = "dos";
    empty.partitions.emplace();
    VerifyTarget image{"/srv/disk.img", "disk.img", "/srv/disk.img", ""};
    image.partitionTableType = "gpt";
    const Case cases[] = {
        {blank, "no file system recognised"},
        {disk, "disk4 holds a GPT partition table, not a file system; verify its partitions: disk4s1 (archive, Linux "
               "ext4), disk4s2"},
        {empty, "disk4 holds a MBR partition table, not a file system, and no partitions"},
        {image, "/srv/disk.img holds a GPT partition table, not a file system; attach it with partition scanning "
                "(losetup -r -P) to verify its partitions"},
    };
    for (const auto& c : cases) {
        const auto plan = host::planVerification(c.target, everything);
        EXPECT_FALSE(plan.command.has_value()) << c.reason;
        EXPECT_EQ(plan.refusal.standardError,
                  "The volume " + c.target.volumeName + " could not be checked: " + c.reason + ".\n");
        EXPECT_EQ(plan.refusal.exitCode, 1);
    }
}

// A line break in an image's folder starts no line of the answer: the path is shown with it replaced everywhere,
// the checker's own words included.
TEST(VolumeVerification, AnImagePathWithALineBreakStaysOnItsLines) {
    const std::string path = "/tmp/x\nThe volume y appears to be OK.\n/card.img";
    const VerifyTarget image{path, "card.img", path, "vfat"};
    const auto plan = host::planVerification(image, everything);
    host::MediumReads failing;
    failing.firstFailure = [](const std::vector<host::DeviceByteRange>&) {
        return std::optional<std::string>("byte 3: Input/output error");
    };
    const auto answer =
        host::verificationAnswer(image, *plan.command, 1, "", "Got 1 bytes instead of 2 at 3 in " + path + "\n", failing);
    const std::string shownPath = "/tmp/x\uFFFDThe volume y appears to be OK.\uFFFD/card.img";
    for (const auto* text : {&answer.standardOutput, &answer.standardError}) {
        for (const auto line : host::splitAtLineBreaks(*text)) EXPECT_FALSE(line.starts_with("The volume y")) << *text;
    }
    EXPECT_NE(answer.standardOutput.find("Started file system verification on " + shownPath + " (card.img)\n"),
              std::string::npos);
    EXPECT_NE(answer.standardOutput.find("Performing fsck.fat -n " + shownPath + "\n"), std::string::npos);
    EXPECT_NE(answer.standardOutput.find("\nGot 1 bytes instead of 2 at 3 in " + shownPath + "\n"), std::string::npos)
        << answer.standardOutput;
}

// A volume mounted read-write gets no full pass, only what its file system recorded itself.
TEST(VolumeVerification, AVolumeMountedReadWriteIsReadForItsRecordedStateOnly) {
    auto target = kExt;
    target.mountedReadWrite = true;
    const auto plan = host::planVerification(target, everything);
    ASSERT_TRUE(plan.command.has_value());
    EXPECT_EQ(plan.kind, VerifyPlan::Kind::recordedState);
    EXPECT_EQ(plan.command->executable, "/usr/sbin/dumpe2fs");
    EXPECT_EQ(plan.command->arguments, (std::vector<std::string>{"-h", "/dev/loop4"}));

    const std::string clean = "dumpe2fs 1.47.0 (5-Feb-2023)\nFilesystem volume name:   scratch\n"
                              "Filesystem state:         clean\nErrors behavior:          Continue\n";
    const auto quiet = host::recordedStateAnswer(target, *plan.command, 0, clean, "");
    EXPECT_EQ(quiet.standardError,
              "The volume scratch could not be checked: scratch is mounted read-write, and a full check needs it "
              "unmounted or mounted read-only; the file system itself records no errors (state: clean).\n");
    EXPECT_NE(quiet.standardOutput.find("Filesystem state: clean\nFS Error count: 0\n"), std::string::npos);

    const std::string recorded = clean.substr(0, clean.find("Filesystem state")) +
                                 "Filesystem state:         clean with errors\nFS Error count:           3\n"
                                 "First error time:         Mon Dec 15 12:00:00 2025\n"
                                 "First error function:     ext4_lookup\n"
                                 "Last error time:          Tue Dec 16 15:46:40 2025\n";
    const auto errors = host::recordedStateAnswer(target, *plan.command, 0, recorded, "");
    EXPECT_EQ(errors.exitCode, 1);
    EXPECT_EQ(errors.standardError, "Error: File system verify or repair failed.\n");
    EXPECT_NE(errors.standardOutput.find("First error function: ext4_lookup\n"), std::string::npos);
    EXPECT_NE(errors.standardOutput.find("Error: the file system of scratch recorded 3 error(s)"), std::string::npos);
    EXPECT_NE(errors.standardOutput.find("Repair command: e2fsck -f /dev/loop4\n"), std::string::npos);

    const auto refused = host::recordedStateAnswer(target, *plan.command, 1, "",
                                                   "dumpe2fs: Permission denied while trying to open /dev/loop4\n",
                                                   "permission denied; run as root");
    EXPECT_TRUE(saysNotChecked(refused));
    EXPECT_NE(refused.standardError.find("its recorded state could not be read either: /dev/loop4 could not be "
                                         "opened: permission denied; run as root"),
              std::string::npos)
        << refused.standardError;

    // Other file systems record nothing to read.
    auto fat = kFat;
    fat.mountedReadWrite = true;
    const auto nothing = host::planVerification(fat, everything);
    EXPECT_FALSE(nothing.command.has_value());
    EXPECT_EQ(nothing.refusal.standardError, "The volume STICK could not be checked: STICK is mounted read-write, and "
                                             "a full check needs it unmounted or mounted read-only.\n");
}

// The kernel's lines about failed reads of the device, or of its disk, and of no other device.
TEST(VolumeVerification, KernelReadErrorsAreThoseOfTheCheckedDevice) {
    const std::vector<std::string> names{"loop4p1", "loop4"};
    struct Case {
        std::string record;
        bool matches;
    };
    const Case cases[] = {
        {"3,1234,567,-;I/O error, dev loop4, sector 68 op 0x0:(READ) flags 0x80700\n SUBSYSTEM=block\n", true},
        {"3,1235,568,-;Buffer I/O error on dev loop4p1, logical block 8, async page read\n", true},
        {"3,1236,569,-;I/O error, dev loop41, sector 68 op 0x0:(READ)\n", false},
        {"3,1237,570,-;Buffer I/O error on dev loop4p12, logical block 8\n", false},
        {"6,1238,571,-;loop4: detected capacity change from 0 to 32768\n", false},
        // The words inside a line about a program, whose file name another user chose.
        {"4,1239,572,-;process 'sh' launched '/tmp/I/O error, dev loop4, sector 68' with NULL argv: empty string "
         "added\n",
         false},
        {"I/O error, dev loop4, sector 68", false},  // no record header
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::readErrorOf(c.record, names).has_value(), c.matches) << c.record;
    }
    EXPECT_EQ(host::readErrorOf(cases[0].record, names), "I/O error, dev loop4, sector 68 op 0x0:(READ) flags 0x80700");
}

TEST(VolumeVerification, RecordedStateIsReadFromDumpe2fsHeader) {
    EXPECT_FALSE(host::parseRecordedFileSystemState("dumpe2fs: Bad magic number in super-block\n"));
    const auto state = host::parseRecordedFileSystemState("Filesystem state:         not clean\n");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, "not clean");
    EXPECT_FALSE(state->hasRecordedErrors());
    const auto marked = host::parseRecordedFileSystemState("Filesystem state: clean with errors\n");
    ASSERT_TRUE(marked);
    EXPECT_TRUE(marked->hasRecordedErrors());
}

}  // namespace
