#pragma once
// Volumes that live in memory: what a write test puts there never reaches a medium, so its speeds and its
// read-back say nothing of a drive.

#include <linux/magic.h>
#include <sys/vfs.h>

#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

inline bool isMemoryBacked(const host::VolumeInfo& volume) {
    return volume.fileSystemType == "tmpfs" || volume.fileSystemType == "ramfs";
}

// The same for the file system an open file lies on: even an uncached read of it comes from memory.
inline bool isMemoryBacked(int fd) {
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

}  // namespace drevon
