#pragma once
// Whether a mount concerns a drive the studio shows: a file system that rests on a disk of its own, not on a disk
// image, a memory or network file system, or a device built on images alone. Other programs mount and unmount
// images all day; only a drive's volumes coming and going changes what the studio has to show.

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"

namespace host {

// A folder bound to another place is no volume mounted. A file system on a device that is gone (a drive pulled before its unmount was seen) counts, unless its source
// names a loop device: nothing else is left to tell it from a drive's.
bool mountRestsOnDrive(const LinuxRoot& root, const MountEntry& mount);

}  // namespace host
