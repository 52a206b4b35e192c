#pragma once
// Volumes that live in memory: what a write test puts there never reaches a medium, so its speeds and its
// read-back say nothing of a drive.

#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

inline bool isMemoryBacked(const host::VolumeInfo& volume) {
    return volume.fileSystemType == "tmpfs" || volume.fileSystemType == "ramfs";
}

// An open file whose uncached reads a cache may serve rather than a medium: on tmpfs or ramfs; on a layered or
// user-space file system, which does not show where its reads go or whether it honours O_DIRECT; or on a loop
// device that reads its image through the page cache (direct I/O off, the default of an attach) or whose image
// lies on any of these, loop devices stacked included.
bool uncachedReadsMayHitACache(int fd);

}  // namespace drevon
