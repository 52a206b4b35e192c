#pragma once
// How the system itself uses a disk below the file-system level, where unmounting its volumes does not
// free it: swap space in use, or a member of a device-mapper (LVM, encrypted) or md (RAID) device.

#include <string_view>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

struct SystemDiskUse {
    bool activeSwap = false;    // the disk or one of its partitions is swap in use (/proc/swaps)
    bool volumeMember = false;  // the disk or one of its partitions lies under a device-mapper or md device

    bool inUse() const { return activeSwap || volumeMember; }
};

SystemDiskUse systemUseOfDisk(const LinuxRoot& root, const BlockDeviceScan& scan, const BlockDevice& disk);

// The same for a disk alias of this process's machine (disk4, /dev/disk4). A simulated machine records no such
// use, and a disk that is not present has none.
SystemDiskUse systemUseOfDisk(std::string_view alias);

}  // namespace host
