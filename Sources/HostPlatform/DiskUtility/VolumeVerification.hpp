#pragma once
// `diskutil verifyVolume` on Linux: a read-only file-system check with `fsck -n`, reported the way the
// macOS tool reports it ("The volume … appears to be OK." and exit 0, or the problems and exit 1).
// Mounted volumes are checked live, as macOS does; the checker's own warnings about that are left out.

#include <functional>
#include <optional>
#include <string>

#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace host {

struct VerifyTarget {
    std::string identifier;      // disk1s2, or the image file's path
    std::string volumeName;      // for the messages
    std::string path;            // absolute: the device node or the image file
    std::string fileSystemType;  // lsblk's or blkid's name; empty when nothing was recognised
};

struct VerifyPlan {
    std::optional<ToolCommand> check;
    ToolAnswer refusal;  // when there is nothing to run: why
};

// `isExecutable` tells whether a checker program is installed.
VerifyPlan planVerification(const VerifyTarget& target, const std::function<bool(const std::string&)>& isExecutable);

// The answer for a finished check. A check that could not run to the end says why on standard error, in its
// last line: `deviceRefusal` when the device could not be opened for reading ("permission denied; run as
// root"), else the checker's exit code.
ToolAnswer verificationAnswer(const VerifyTarget& target, const ToolCommand& check, int checkerExitCode,
                              const std::string& checkerOutput, const std::string& checkerErrors,
                              const std::string& deviceRefusal = "");

}  // namespace host
