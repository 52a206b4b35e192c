/*
 * Decides whether a disk is held as swap or as a building block of another block device. Both
 * checks reduce a kernel name to its whole device through the scan and compare that with the disk,
 * so use of a partition counts as use of its disk. The overload for an alias finds the kernel
 * name, takes the disk from a scan and hands both to the other overload.
 */
#include "HostPlatform/Linux/SystemDiskUse.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {
namespace {

// Compares addresses, not names: `disk` must be the scan's own element, as a copy would never
// match.
bool belongsTo(const BlockDeviceScan& scan, std::string_view kernelName, const BlockDevice& disk) {
    return scan.wholeDeviceOf(kernelName) == &disk;
}

// /proc/swaps: a heading, then one line per swap area: its path, "partition" or "file", sizes, priority.
bool holdsActiveSwap(const LinuxRoot& root, const BlockDeviceScan& scan, const BlockDevice& disk) {
    std::istringstream lines(readSmallFile(root / "proc/swaps").value_or(""));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string path;
        std::string type;
        fields >> path >> type;
        // Swap files are passed over; for a partition, "/dev/sdb3" becomes "sdb3", the form the
        // scan knows.
        if (type == "partition" && path.starts_with("/dev/") && belongsTo(scan, path.substr(5), disk)) return true;
    }
    return false;
}

bool isVolumeMember(const BlockDeviceScan& scan, const BlockDevice& disk) {
    return std::any_of(scan.devices.begin(), scan.devices.end(), [&](const BlockDevice& device) {
        return std::any_of(device.slaves.begin(), device.slaves.end(),
                           [&](const std::string& slave) { return belongsTo(scan, slave, disk); });
    });
}

}  // namespace

SystemDiskUse systemUseOfDisk(const LinuxRoot& root, const BlockDeviceScan& scan, const BlockDevice& disk) {
    return {holdsActiveSwap(root, scan, disk), isVolumeMember(scan, disk)};
}

SystemDiskUse systemUseOfDisk(std::string_view alias) {
    if (isSimulatedMachine()) return {};
    const auto node = makeDiskAliases()->table().nodeOf(alias);
    if (!node) return {};
    const auto look = diskLookOf(LinuxRoot{});
    // Taken from the very scan passed on below, which the address comparison in belongsTo relies
    // on.
    const auto* disk = look->scan().wholeDeviceOf(node->kernelName);
    return disk != nullptr ? systemUseOfDisk(look->root(), look->scan(), *disk) : SystemDiskUse{};
}

}  // namespace host
