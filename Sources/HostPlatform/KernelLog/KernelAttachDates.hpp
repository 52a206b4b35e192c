#pragma once
// When a kernel name changed hands, as the kernel itself dated it. The alias map only knows when some
// program first looked after a disk arrived; a disk attached to a freed name and failing before anyone
// looked would have its first messages put under the disk that held the name before. The kernel writes
// a line of its own when it attaches a disk to a name ("loop1: detected capacity change from 0 to 2048",
// "sd 2:0:0:0: [sdb] Attached SCSI disk"), and that line's time is when the name changed hands.

#include <chrono>
#include <string_view>
#include <vector>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/KernelLog/KernelLogEntry.hpp"

namespace host {

// The kernel names the kernel attached a disk under when it wrote `message` (parts of it); mostly none.
std::vector<std::string_view> attachedNames(std::string_view message);

// Whether the kernel wrote `message` when it attached a disk under `kernelName`.
bool isKernelAttachLine(std::string_view message, std::string_view kernelName);

// The table with each disk's arrival moved back to the kernel's attach line for its name: the latest such
// line after the previous holder of the name was first seen and no later than this disk was. The previous
// holder is taken as gone from the first of those lines; so is a last holder that is gone, from the first
// attach line after it was seen. Disks without such a line keep the times seen.
DiskAliasTable datedByKernelAttaches(DiskAliasTable aliases, const std::vector<KernelLogEntry>& entries);

// How far back kernel messages must be read to date every change of hands the table holds: `since`, or
// the first sight of a disk whose name another disk held after it, or of a last holder that is gone, when
// that is earlier.
std::chrono::system_clock::time_point attachLinesNeededSince(const DiskAliasTable& aliases,
                                                             std::chrono::system_clock::time_point since);

}  // namespace host
