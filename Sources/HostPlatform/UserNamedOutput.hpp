#pragma once
// Writing to a file the user named (an export, a map).
//
// When root works for a user who asked for the run (sudo, pkexec), the file is written by a child process with that
// user's rights, so it is theirs and lands only where their own shell's redirection could have put it. Otherwise the
// path is walked one name at a time on descriptors, each folder opened from the one before without following a link
// at its name: a symbolic link on the way is followed only when it belongs to the writer or to root (a link someone
// else planted would otherwise lead a privileged run to replace or create a file of its choosing), and every later
// step (the checks, the temporary file, the owner kept, the rename) works on the folder held from the walk, so a
// name swapped after it was looked at changes nothing.
//
// A regular file, or a new one in an existing folder, is replaced atomically, and a file replaced keeps its owner and
// mode (a hard link to it is broken, never written through); a character device or FIFO (/dev/null, /dev/stdout, a
// pipe) is written in place, opened without waiting, so a FIFO nobody reads is an error, and written without ever
// blocking, so a reader that stops reading ends the write within a bound. Anything else, a missing folder or a name
// that cannot be looked up is refused, and nothing but a regular file is ever replaced.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "HostPlatform/InvokingUser.hpp"

namespace host {

// How long a device or FIFO written in place may take no byte before the write fails, and what ends the wait early.
struct InPlaceWriteBound {
    std::chrono::milliseconds stall = std::chrono::seconds(10);
    std::function<bool()> shouldStop;  // checked at least ten times a second while the write waits
};

// Writes `bytes` to `named` as `writer` (absent: as this process) and returns where they went: the named path, or
// the end of the links it names. Throws std::system_error naming the path for an empty name, a link of another user
// (EPERM), a folder, a block device, socket or other kind of file, a folder that does not exist, a loop of links, a
// FIFO nobody reads (ENXIO), a device or FIFO that took nothing for `bound.stall` (ETIMEDOUT), a wait ended by
// `bound.shouldStop` (ECANCELED), a failed look-up or a failed write.
std::filesystem::path writeUserNamedOutput(const std::filesystem::path& named, std::string_view bytes,
                                           const std::optional<UserCredentials>& writer = invokingUserCredentials(),
                                           const InPlaceWriteBound& bound = {});

// Whether writeUserNamedOutput could write to `named`, without writing or creating anything, so that a command
// refuses a path it could never write before it does its work. Throws as writeUserNamedOutput does for the path
// itself (EACCES for a folder the writer may not add to); what only the write can tell (a full disk, a FIFO with no
// reader) is left to it.
void checkUserNamedOutput(const std::filesystem::path& named,
                          const std::optional<UserCredentials>& writer = invokingUserCredentials());

}  // namespace host
