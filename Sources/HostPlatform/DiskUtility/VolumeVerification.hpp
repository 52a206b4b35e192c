#pragma once
// `diskutil verifyVolume` on Linux, reported the way the macOS tool reports it ("The volume … appears to be OK."
// and exit 0, or the problems and exit 1).
//
// An unmounted or read-only volume gets its file system's own checker, run read-only by its full path. A volume
// mounted read-write gets no full pass: a checker reading a file system the kernel is changing under it reports
// errors that are not there, and misses others. What the file system itself recorded is read instead (ext2/3/4:
// its superblock's state and error count), and the answer says that a full check needs the volume unmounted or
// mounted read-only. A check that could not look, or whose medium could not be read, is "not checked": the
// answer's standard error says " could not be checked: " and why, never that the volume is corrupt. A volume of
// no known type, and a whole disk that holds a partition table, get no checker at all: a checker guessing at
// what it holds finds the wrong things.
//
// A checker's problems are shown in its own words, each as an "error: " line in place of the lines that stated
// it, and followed by the command that repairs them ("Repair command: e2fsck -f /dev/sdb1"). Every path and
// name in the answer has its control characters replaced: an image's folder may hold a line break.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/CheckerMessages.hpp"
#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"
#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace host {

struct VerifyTarget {
    std::string identifier;      // disk1s2, or the image file's path
    std::string volumeName;      // for the messages
    std::string path;            // absolute: the device node or the image file
    std::string fileSystemType;  // lsblk's or blkid's name; empty when nothing was recognised
    bool mountedReadWrite = false;
    std::string partitionTableType = "";  // of a whole disk: "gpt", "dos"; empty when it holds none
    // Of such a disk, as shown ("disk4s1 (archive, Linux ext4)"); none when they are not known (an image file).
    std::optional<std::vector<std::string>> partitions = std::nullopt;
};

struct VerifyPlan {
    enum class Kind {
        fullCheck,      // the checker's read-only pass: read its answer with verificationAnswer
        recordedState,  // dumpe2fs -h of a volume mounted read-write: read it with recordedStateAnswer
    };
    std::optional<ToolCommand> command;
    Kind kind = Kind::fullCheck;
    ToolAnswer refusal;  // when there is nothing to run: why
};

// `isExecutable` tells whether a program is installed.
VerifyPlan planVerification(const VerifyTarget& target, const std::function<bool(const std::string&)>& isExecutable);

// What a finished run of the plan's command answers. `deviceRefusal` says why the device could not be opened for
// reading ("permission denied; run as root"), when that is why the run could not look.
// Whether the answer to a run of a plan of `kind` that ended with `exitCode` can name why the device refused to
// be read: only a run that stopped without looking says why, so the device need not be asked after any other.
bool answerMayNameDeviceRefusal(const VerifyTarget& target, VerifyPlan::Kind kind, int exitCode);

// The first failure of the tool's own read of the ranges, as "byte 265216: Input/output error"; none when they read.
using RangeReadFailure = std::function<std::optional<std::string>(const std::vector<DeviceByteRange>&)>;

// What is known of the medium's reads beside the checker's own words.
struct MediumReads {
    std::string deviceRefusal;  // why the device could not be opened for reading, when that is why the run stopped
    // Whether the kernel's log of failed reads could be watched during the run (it is root's to read), and its
    // line about a failed read of the device, when it logged one.
    bool kernelLogWatched = false;
    std::string kernelReadError;
    RangeReadFailure firstFailure;             // reads again the bytes a checker's line names
    std::function<RecordReads(RecordScope)> readRecords;  // reads the records the file system's boot sector names
};

// A failed read is one the medium made: the kernel's line about a failed read of the device during the run, a
// read-failure line of the checker whose bytes fail again, or a record of the file system that fails when read;
// where the tool's own read failed, the answer names the first byte it failed at (not where the checker's read, or
// the kernel's read ahead, began), one reason for one failing region.
// A checker's words about a read that name no place ("failed to read upcase table", printed also when a checksum
// did not match) are its findings when every record reads whole, or, where the records cannot be located, when
// the kernel watched the run and logged no failed read; otherwise nothing confirms either, and the volume is not
// checked. No repair is ever named for a medium that failed a read. A clean pass stands only when the records
// also read whole (a checker reads no more of its tables than is in use), with every folder the tool reads itself,
// and when the checker's count of folders and files is that of the folders read; what neither reads is named
// beside it ("Not read: …").
ToolAnswer verificationAnswer(const VerifyTarget& target, const ToolCommand& check, int checkerExitCode,
                              const std::string& checkerOutput, const std::string& checkerErrors,
                              const MediumReads& medium = {});
ToolAnswer recordedStateAnswer(const VerifyTarget& target, const ToolCommand& reading, int exitCode,
                               const std::string& output, const std::string& errors,
                               const std::string& deviceRefusal = "");

// The answer for a volume whose device refused to be read (`deviceRefusal` says why): what it holds is unknown.
ToolAnswer notOpenedAnswer(const VerifyTarget& target, const std::string& deviceRefusal);

// The answer for a volume whose medium failed a read (`failedRead` says which) before anything was checked.
ToolAnswer unreadableMediumAnswer(const VerifyTarget& target, const std::string& failedRead);

// The answer for a volume that could not be looked at, and why.
ToolAnswer notCheckedAnswer(const std::string& volumeName, const std::string& reason);

}  // namespace host
