#pragma once
// File systems, labels, UUIDs and partition tables of the disks: what udev recorded, and where udev
// keeps no record of a device (no udev daemon, a container), what the disk's own content says.

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// Every device of an aliased disk that udev has no record of gets, in `report`, the facts its content
// gives (probed read-only) where the report has none; devices the report lacks are added.
void addProbedContent(LsblkReport& report, const LinuxRoot& root, const BlockDeviceScan& scan);

// udev's records of the devices of a scan, completed by probing where udev has none.
LsblkReport readBlockReport(const LinuxRoot& root, const BlockDeviceScan& scan);

}  // namespace host
