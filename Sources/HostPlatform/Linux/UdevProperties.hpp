#pragma once
// What udev recorded about block devices (/run/udev/data/b<major>:<minor>): file systems, labels,
// partition tables and partition entries, which sysfs does not show. lsblk reads the same records;
// the host library reads them itself, as it starts no processes.

#include <map>
#include <string>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The "E:KEY=VALUE" properties; empty when udev keeps no record (containers, early boot).
std::map<std::string, std::string> readUdevProperties(const LinuxRoot& root, std::string_view deviceNumber);

// The devices of a scan, whole and partitions, with the facts udev recorded, in lsblk's form.
LsblkReport readUdevBlockReport(const LinuxRoot& root, const BlockDeviceScan& scan);

}  // namespace host
