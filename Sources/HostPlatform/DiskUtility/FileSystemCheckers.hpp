#pragma once
// The read-only checkers of the file systems Linux can verify, each run by its full path with the options it
// takes, and each exit status read by that checker's own table (fsck's front end is never used: it looks its
// checkers up on PATH and, finding none, reports success).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/DiskUtility/CheckerMessages.hpp"
#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace host {

// What one exit status of a checker says about the file system it looked at.
enum class CheckerFinding {
    clean,        // no errors found
    errorsFound,  // errors found (and left alone)
    stopped,      // it could not look (the device refused, a usage error, an operational error)
};

struct FileSystemChecker {
    std::string_view name;                     // e2fsck, fsck.fat, fsck.exfat
    std::vector<std::string_view> programs;    // full paths; the first installed one runs
    std::vector<std::string_view> arguments;   // a full pass that changes nothing; the device follows
    std::vector<std::string_view> repairArguments;  // the pass that repairs what it finds; the device follows
    CheckerFinding (*findingOf)(int exitCode);
    // The problems among its lines, in its own words.
    std::vector<CheckerProblem> (*findingsIn)(const std::vector<std::string_view>& lines);
    // Whether one of its lines says the medium failed a read.
    bool (*isReadFailure)(std::string_view line);
    // The bytes such a line names, to be read again before the medium is blamed.
    std::vector<DeviceByteRange> (*readRangesIn)(std::string_view line);
    // Its closing line when it found problems, which the verification's own verdict says again; empty when none.
    std::string_view closingVerdict;
    // Whether one of its lines says it stopped because what it read is not a valid file system; none when it
    // has no such words.
    bool (*isInvalidStructure)(std::string_view line) = nullptr;
    // The count of folders and files in one of its lines, where it states one; none when it states none.
    std::optional<FolderCount> (*countIn)(std::string_view line) = nullptr;
    // Whether that count takes the folders below the root among its files, stating no folders apart.
    bool countsFoldersAsFiles = false;
};

// The checker of a file system as lsblk and blkid name it ("ext4", "vfat", "exfat"). None for a file system
// without a read-only checker, and for none recognised: no checker can tell what such a volume holds.
const FileSystemChecker* checkerFor(std::string_view fileSystemType);

// How a person repairs `device` with `checker`, for messages: "e2fsck -f /dev/sdb1".
std::string repairCommandText(const FileSystemChecker& checker, std::string_view device);

// The command that runs `checker` on `device`, with the first of its programs that `isExecutable`; none when
// none is installed.
std::optional<ToolCommand> checkCommand(const FileSystemChecker& checker, const std::string& device,
                                        const std::function<bool(const std::string&)>& isExecutable);

}  // namespace host
