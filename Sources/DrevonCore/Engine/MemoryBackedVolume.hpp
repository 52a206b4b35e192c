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

// An open file on a loop device that reads its image through the page cache (direct I/O off, the default of an
// attach): even an uncached read of the file may come from the cached pages of the image below, not a medium.
bool isOnCachedLoopDevice(int fd);

}  // namespace drevon
