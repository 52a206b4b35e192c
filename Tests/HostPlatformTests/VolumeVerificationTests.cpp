// The Linux disk utility's file-system verification, from the checker it picks to how it reads the checker's
// answer, without running anything.

#include <gtest/gtest.h>

#include <set>

#include "HostPlatform/DiskUtility/RecordedFileSystemState.hpp"
#include "HostPlatform/DiskUtility/VolumeVerification.hpp"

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
        // Nothing recognised: the ext checker still finds an ext file system through its backup superblocks.
        {{"disk4", "disk4", "/dev/loop4", ""}, {"/usr/sbin/e2fsck"}, "/usr/sbin/e2fsck", {"-n", "-f", "/dev/loop4"}},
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
        const auto answer = host::verificationAnswer(c.target, *plan.command, c.exitCode, "", c.checkerErrors, c.refusal);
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

// A medium that failed a read says nothing about the file system on it, and a repair would write to it.
TEST(VolumeVerification, AReadFailureIsAnUnreadableMediumNeverCorruption) {
    const auto plan = host::planVerification(kExt, everything);
    const std::string errors =
        "Error reading directory block 1234 (Attempt to read block from filesystem resulted in short read) while "
        "reading directory.  Ignore error? no\n"
        "Error while scanning inodes (8): Input/output error\n";
    const auto answer = host::verificationAnswer(kExt, *plan.command, 12, "Pass 1: Checking inodes\n", errors);
    EXPECT_TRUE(saysNotChecked(answer)) << answer.standardError;
    EXPECT_EQ(answer.standardError,
              "The volume scratch could not be checked: the medium could not be read (Error while scanning inodes (8): "
              "Input/output error); a repair would write to the failing medium, so copy what can still be read "
              "first.\n");
    EXPECT_EQ(answer.standardOutput.find("corrupt"), std::string::npos) << answer.standardOutput;
    EXPECT_EQ(answer.standardOutput.find("needs to be repaired"), std::string::npos);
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
