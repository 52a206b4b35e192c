#pragma once
// Block devices that are no drive: a loop device over an image file, a network block device, compressed
// memory or a RAM disk. Their I/O errors tell of the file, the connection or the memory behind them, never
// of a drive, so nothing that grades drives may count them, whether the device is still attached or not.

#include <set>
#include <string>
#include <string_view>

#include "HostPlatform/Disks/DiskAliasTable.hpp"

namespace host {

// "loop3", "loop3p1", "nbd0", "zram0", "ram1": the kernel's own name of such a device or of a partition on it.
bool isNotADriveKernelName(std::string_view kernelName);

// The first word of `text` that is such a kernel name, whole-device form ("loop3" for "loop3p1"); empty when
// there is none.
std::string notADriveDeviceNamed(std::string_view text);

// The aliases of the table's disks that are no drive, present and removed alike: a removed disk image keeps
// its alias in the table, and its kernel lines still carry that alias.
std::set<std::string> notADriveAliases(const DiskAliasTable& aliases);

}  // namespace host
