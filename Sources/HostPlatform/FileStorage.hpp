#pragma once
// Reading and replacing the files the system keeps for the user.
//
// Failures are thrown as std::system_error whose message names the file; callers that keep a store report them
// instead of claiming success. Writing never leaves a half-written file behind: either the new content is in place
// or the old file is untouched and no temporary file remains.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

// The whole content of a file, or absent when there is no file at that path. Any other failure
// (unreadable file, a folder at that path) throws.
std::optional<std::string> readFileIfExists(const std::filesystem::path& path);

// Replaces `path` with `bytes`: missing folders are created, the bytes go to a new temporary file in the same folder
// (opened with O_CREAT|O_EXCL|O_NOFOLLOW), which is flushed to the medium and renamed over the target; the folder
// is flushed afterwards so the rename survives a crash. A writer killed mid-save leaves its temporary file behind;
// the next write of the same target removes such leftovers, never the temporary file of a write still running.
// The rename only ever replaces a regular file: a link, device, FIFO or folder at `path` makes the write fail.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The same, except that a missing folder is an error (ENOENT) instead of being created.
void writeFileAtomicallyInExistingFolder(const std::filesystem::path& path, std::string_view bytes);

// The same, and a file replaced keeps its owner, group and mode; where they cannot be kept (a file of another user,
// replaced without root) it is left as it was and the write fails (EPERM).
void replaceFileKeepingOwnerAndMode(const std::filesystem::path& path, std::string_view bytes);

// The same for the file `name` in a folder held open (`folder`, an O_PATH descriptor is enough), written with this
// process's owner and mode: every step works on that folder, whatever its name leads to meanwhile. `shown` names the
// file in messages.
void writeFileInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown,
                           std::string_view bytes);

// The same for the file `name` in a folder held open (`folder`, an O_PATH descriptor is enough): every step, from the
// first check to the rename, works on that folder, so a folder on the way renamed or swapped for a link meanwhile
// changes nothing. `shown` names the file in messages.
void replaceFileInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown,
                             std::string_view bytes);

// Whether replaceFileInHeldFolder could write `name` in `folder`, found by doing its first steps: the temporary file
// is made beside the name, given the owner and mode of the file it would replace, and removed again. Throws as
// replaceFileInHeldFolder would at those steps (a folder that takes no new file, another's file whose owner cannot
// be kept).
void checkReplaceableInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown);

// The whole content of a file the system keeps itself (a store, a record it wrote), or absent when there is none.
// The name is not followed when it is a symbolic link, and nothing but a regular file is read: a link, FIFO, device
// or folder throws without waiting on it, as does any other failure.
std::optional<std::string> readOwnFileIfExists(const std::filesystem::path& path);

// The same for the file `name` in the folder held open as `folder`; `shown` names it in messages.
std::optional<std::string> readOwnFileInHeldFolder(int folder, const std::string& name,
                                                   const std::filesystem::path& shown);

// The whole content of the regular file held open as `file` (an O_PATH descriptor is enough), opened again through
// that descriptor and never by a name; `shown` names it in messages. Anything but a regular file throws, as does
// any other failure.
std::string readHeldFile(int file, const std::filesystem::path& shown);

// Renames a file that could not be decoded to "<name>.corrupt-<UTC time>" (e.g. "baselines.json.corrupt-20261214T042734Z")
// in the same folder, so the next save does not destroy it. When that name is taken, "-2", "-3", … is appended.
// Returns the new path.
std::filesystem::path moveAside(const std::filesystem::path& path,
                                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The same for the file `name` in the folder held open as `folder`; returns `shown`'s folder with the new name.
std::filesystem::path moveAsideInHeldFolder(int folder, const std::string& name, const std::filesystem::path& shown,
                                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace host
