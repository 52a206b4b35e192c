#pragma once
// Whether a folder's content is out of other users' reach, so programs found in it may be run.

#include <sys/types.h>

#include <filesystem>

namespace host {

// True when the folder exists and it and every folder above it (links resolved) belong to root or to `user`
// and are writable by nobody else: neither by others nor by a group other than root's. A folder above it may
// be writable by others when its sticky bit is set (/tmp): others can then neither rename nor remove what
// they do not own.
bool isGuardedFolder(const std::filesystem::path& folder, uid_t user);

}  // namespace host
