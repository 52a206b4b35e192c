#pragma once
// Whether a folder's content is out of other users' reach, so programs found in it may be run and files kept in it
// may be trusted.
//
// Every question is answered on descriptors: the folders are opened from "/" one name at a time, none through a
// link, and each is looked at through the descriptor held, so a name swapped while it is checked is caught rather
// than followed.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// True when the folder exists and it and every folder above it (links resolved) belong to root or to `user`
// and are writable by nobody else: neither by others nor by a group other than root's. A folder above it may
// be writable by others when its sticky bit is set (/tmp): others can then neither rename nor remove what
// they do not own.
bool isGuardedFolder(const std::filesystem::path& folder, uid_t user);

// True when `folder` leads from "/", without a single link, through folders guarded for `user` as above, and the
// part of it that does not exist yet would be made in one of them that nobody else may write to (sticky or not): what
// `user` keeps there, made or written by that name later, cannot be re-pointed by anyone else. A file of `user`'s
// on the way leads nowhere else either: what is made through it fails.
bool isGuardedPlace(const std::filesystem::path& folder, uid_t user);

// The content of the file `path` when it can only be `user`'s own: reached from "/" without a single link, a regular
// file of `user`'s that nobody else may write to, in a folder of `user`'s or root's that nobody else may write to, and
// not one the kernel makes up (/proc, /sys). Every look is made on the descriptors held and the bytes are read from the
// very file looked at, so a name swapped meanwhile changes nothing. None otherwise, and when nothing is there.
std::optional<std::string> readGuardedFile(const std::filesystem::path& path, uid_t user);

}  // namespace host
