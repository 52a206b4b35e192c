#include "HostPlatform/Linux/BootDisk.hpp"

#include <string_view>

namespace host {
namespace {

// The device a mount source names: /dev/sda2, /dev/mapper/vg-root, /dev/dm-0.
const BlockDevice* deviceOfSource(const BlockDeviceScan& scan, std::string_view source) {
    if (!source.starts_with("/dev/")) return nullptr;
    source.remove_prefix(5);
    if (source.starts_with("mapper/")) {
        source.remove_prefix(7);
        for (const auto& d : scan.devices) {
            if (!d.mapperName.empty() && d.mapperName == source) return &d;
        }
        return nullptr;
    }
    return scan.wholeDeviceOf(source);
}

// Follows a stack of virtual devices down to an aliased disk; `depth` stops a looping fake tree.
const BlockDevice* physicalDiskUnder(const BlockDeviceScan& scan, const BlockDevice& device, int depth) {
    if (isAliasedDisk(device)) return &device;
    if (depth > 16) return nullptr;
    for (const auto& slave : device.slaves) {
        const auto* below = scan.wholeDeviceOf(slave);
        if (below == nullptr) continue;
        if (const auto* disk = physicalDiskUnder(scan, *below, depth + 1)) return disk;
    }
    return nullptr;
}

}  // namespace

const BlockDevice* diskOfMount(const BlockDeviceScan& scan, const MountEntry& mount) {
    const BlockDevice* device = nullptr;
    if (const auto name = scan.kernelNameForNumber(mount.deviceNumber)) device = scan.wholeDeviceOf(*name);
    // File systems such as btrfs report an anonymous device number; their source still names the device.
    if (device == nullptr) device = deviceOfSource(scan, mount.source);
    return device != nullptr ? physicalDiskUnder(scan, *device, 0) : nullptr;
}

std::optional<std::string> findBootDisk(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts) {
    const auto* root = findMount(mounts, "/");
    if (root == nullptr) return std::nullopt;
    const auto* disk = diskOfMount(scan, *root);
    if (disk == nullptr) return std::nullopt;
    return disk->kernelName;
}

}  // namespace host
