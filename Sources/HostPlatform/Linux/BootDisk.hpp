#pragma once
// Which disk holds the running system.

#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The kernel name of the aliased disk that holds "/": the disk of the root partition, followed down
// through device-mapper and md layers to the first disk they are built on. None when "/" is not on
// a local disk (a container's overlay, a network root).
std::optional<std::string> findBootDisk(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts);

}  // namespace host
