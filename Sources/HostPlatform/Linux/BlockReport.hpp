#pragma once
// File systems, labels, UUIDs and partition tables of the disks: what udev recorded, and where udev
// keeps no record of a device (no udev daemon, a container), what the disk's own content says.

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/DiskContentStore.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// udev's records of the disks of a scan that a listing shows (aliased disks, images of which the scan read
// only what names them left out), completed where udev has none by what each disk's content gives
// (read-only, through `store`: probed once per attach): facts the records lack are filled in, and devices
// they lack added, the partitions of a table the kernel made none of among them.
LsblkReport readBlockReport(const LinuxRoot& root, const BlockDeviceScan& scan, const DiskContentStore& store);

}  // namespace host
