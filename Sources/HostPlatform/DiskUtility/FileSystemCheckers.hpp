#pragma once
// The read-only checkers of the file systems Linux can verify, each run by its full path with the options it
// takes, and each exit status read by that checker's own table (fsck's front end is never used: it looks its
// checkers up on PATH and, finding none, reports success).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    CheckerFinding (*findingOf)(int exitCode);
};

// The checker of a file system as lsblk and blkid name it ("ext4", "vfat", "exfat"); an empty type (nothing
// recognised) gets the ext checker, which still finds an ext file system through its backup superblocks. None
// for a file system without a read-only checker.
const FileSystemChecker* checkerFor(std::string_view fileSystemType);

// The command that runs `checker` on `device`, with the first of its programs that `isExecutable`; none when
// none is installed.
std::optional<ToolCommand> checkCommand(const FileSystemChecker& checker, const std::string& device,
                                        const std::function<bool(const std::string&)>& isExecutable);

}  // namespace host
