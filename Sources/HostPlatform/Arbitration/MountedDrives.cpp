#include "HostPlatform/Arbitration/MountedDrives.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

namespace {

constexpr std::string_view loopMajor = "7:";  // the kernel's fixed number of loop devices

// The devices under the file system, down to the disks; btrfs and the like give the mount a number of their own, so
// the device its source names is looked up then.
BlockDeviceScan devicesUnder(const LinuxRoot& root, const MountEntry& mount) {
    auto under = scanDevicesUnder(root, mount.deviceNumber);
    if (!under.devices.empty() || !mount.source.starts_with("/dev/")) return under;
    struct stat node {};
    if (::stat((root / mount.source.substr(1)).c_str(), &node) != 0 || !S_ISBLK(node.st_mode)) return under;
    return scanDevicesUnder(root, std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev)));
}

}  // namespace

bool mountRestsOnDrive(const LinuxRoot& root, const MountEntry& mount) {
    // A folder bound elsewhere brings no volume: its file system is mounted already (tests and containers bind
    // folders all day).
    if (mount.root != "/") return false;
    // A loop device is an image's whatever is left of it, and known by its number alone: nothing is read of it.
    if (mount.deviceNumber.starts_with(loopMajor) || mount.source.starts_with("/dev/loop")) return false;
    const auto under = devicesUnder(root, mount);
    // The device is gone: a drive pulled before its unmount was seen.
    if (under.devices.empty()) return mount.source.starts_with("/dev/");
    return std::ranges::any_of(under.devices, [](const BlockDevice& device) {
        return isAliasedDisk(device) && device.transport != BlockTransport::loop;
    });
}

}  // namespace host
