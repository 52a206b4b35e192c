#pragma once
// Which disk holds the running system.

#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The aliased disk that holds a mounted file system: the disk of its partition, or the first disk under a
// device-mapper or md stack. None for file systems on no disk (tmpfs, network shares, zram).
const BlockDevice* diskOfMount(const BlockDeviceScan& scan, const MountEntry& mount);

// The kernel name of the aliased disk that holds "/": the disk of the root partition, followed down
// through device-mapper and md layers to the first disk they are built on. None when "/" is not on
// a local disk (a container's overlay, a network root).
std::optional<std::string> findBootDisk(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts);

}  // namespace host
