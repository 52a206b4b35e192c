#pragma once
// Volumes that live in memory: what a write test puts there never reaches a medium, so its speeds and its
// read-back say nothing of a drive.

#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

inline bool isMemoryBacked(const host::VolumeInfo& volume) {
    return volume.fileSystemType == "tmpfs" || volume.fileSystemType == "ramfs";
}

}  // namespace drevon
