#pragma once
// The disk utility on this Linux machine: documents from sysfs, lsblk, the mount table and statvfs;
// disk commands through udisksctl or util-linux; verification with each file system's own checker.

#include "HostPlatform/DiskUtility/DiskUtilityCommand.hpp"
#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace diskutil {

host::ToolAnswer runOnLinux(const host::DiskUtilityCommand& command);

}  // namespace diskutil
