#pragma once
// What a disk's own content says about it: its partition table and the entries in it, and the file
// system of the whole disk or of each partition, read with libblkid through one read-only descriptor
// of the whole disk. A partition is read at its offset and size from sysfs, so no device node of the
// partition is needed (machines without udev, and containers, have none).

#include <vector>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The disk itself ("disk") and each of its partitions ("part") in lsblk's form, with the facts found;
// nothing when the disk's node cannot be opened for reading (no privileges) or is not that disk.
std::vector<LsblkDevice> probeDiskContent(const LinuxRoot& root, const BlockDevice& disk);

}  // namespace host
