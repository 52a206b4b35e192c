#pragma once
// Writing to a file the user named (an export, a map): a symbolic link is followed to its target; a regular file,
// or a new one in an existing folder, is replaced atomically; a character device or FIFO (/dev/null, /dev/stdout,
// a pipe) is written in place. Anything else, a missing folder or a name that cannot be looked up is refused, and
// nothing but a regular file is ever replaced.

#include <filesystem>
#include <string_view>

namespace host {

struct UserNamedOutput {
    enum class Kind { replaceFile, writeInPlace };

    // Where the bytes go: the named path, or the end of the links it names.
    std::filesystem::path path;
    Kind kind = Kind::replaceFile;
};

// Where bytes written to `named` go. Throws std::system_error naming the path for an empty name, a folder, a block
// device, socket or other kind of file, a folder that does not exist, a loop of links or a failed look-up.
UserNamedOutput resolveUserNamedOutput(const std::filesystem::path& named);

// Writes `bytes` where `output` says. A FIFO waits for its reader, as a shell's redirection does. Throws
// std::system_error.
void writeUserNamedOutput(const UserNamedOutput& output, std::string_view bytes);

}  // namespace host
