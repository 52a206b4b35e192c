#pragma once
// Which disks hold a mounted file system, and which one holds the running system.

#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The aliased disks that hold a mounted file system: the disk of its partition, or every disk under a
// device-mapper or md stack (an encrypted volume, LVM, RAID), each once. Empty for file systems on no
// disk (tmpfs, network shares, zram).
std::vector<const BlockDevice*> disksOfMount(const BlockDeviceScan& scan, const MountEntry& mount);

// The first of them; none when there is none.
const BlockDevice* diskOfMount(const BlockDeviceScan& scan, const MountEntry& mount);

// The kernel names of the aliased disks that hold "/": the disk of the root partition, or every disk the
// device-mapper and md layers under it are built on (each member of a mirror holds the running system as
// much as the first). Empty when "/" is not on a local disk (a container's overlay, a network root).
std::vector<std::string> findBootDisks(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts);

// The first of them: the disk the boot disk's alias names.
std::optional<std::string> findBootDisk(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts);

}  // namespace host
