#pragma once
// The disk utility on this Linux machine: documents from sysfs, lsblk, the mount table and statvfs;
// disk commands through udisksctl or util-linux; verification with fsck -n.

#include "HostPlatform/DiskUtility/DiskUtilityCommand.hpp"
#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace diskutil {

host::ToolAnswer runOnLinux(const host::DiskUtilityCommand& command);

}  // namespace diskutil
