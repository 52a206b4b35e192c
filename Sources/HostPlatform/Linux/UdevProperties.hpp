#pragma once
// What udev recorded about a block device (/run/udev/data/b<major>:<minor>): the partition table
// type and partition entries that sysfs does not show.

#include <map>
#include <string>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"

namespace host {

// The "E:KEY=VALUE" properties; empty when udev keeps no record (containers, early boot).
std::map<std::string, std::string> readUdevProperties(const LinuxRoot& root, std::string_view deviceNumber);

}  // namespace host
