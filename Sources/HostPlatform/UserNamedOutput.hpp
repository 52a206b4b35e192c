#pragma once
// Writing to a file the user named (an export, a map). A symbolic link on the way is followed only when it belongs
// to the caller (the user who asked root for the run under sudo or pkexec, else the process's own user) or to root:
// a link someone else planted would otherwise lead a privileged run to replace or create a file of its choosing.
// A regular file, or a new one in an existing folder, is replaced atomically, and a file replaced keeps its owner
// and mode; a character device or FIFO (/dev/null, /dev/stdout, a pipe) is written in place. Anything else, a
// missing folder or a name that cannot be looked up is refused, and nothing but a regular file is ever replaced.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "HostPlatform/InvokingUser.hpp"

namespace host {

struct UserNamedOutput {
    enum class Kind { replaceFile, writeInPlace };

    // Where the bytes go: the named path, or the end of the links it names.
    std::filesystem::path path;
    Kind kind = Kind::replaceFile;
};

// Where bytes written to `named` go, following only the links of `caller` and of root. Throws std::system_error
// naming the path for an empty name, a link of another user (EPERM), a folder, a block device, socket or other kind
// of file, a folder that does not exist, a loop of links or a failed look-up.
UserNamedOutput resolveUserNamedOutput(const std::filesystem::path& named, uid_t caller = invokingUserID());

// Writes `bytes` where `output` says. A FIFO waits for its reader, as a shell's redirection does. A file whose owner
// could not be kept is not replaced. Throws std::system_error.
void writeUserNamedOutput(const UserNamedOutput& output, std::string_view bytes);

}  // namespace host
