#include "HostPlatform/Linux/BootDisk.hpp"

#include <algorithm>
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

// Follows a stack of virtual devices down to the aliased disks it is built on, each once, in slave order;
// `depth` stops a looping fake tree.
void collectDisksUnder(const BlockDeviceScan& scan, const BlockDevice& device, int depth,
                       std::vector<const BlockDevice*>& disks) {
    if (isAliasedDisk(device)) {
        if (std::find(disks.begin(), disks.end(), &device) == disks.end()) disks.push_back(&device);
        return;
    }
    if (depth > 16) return;
    for (const auto& slave : device.slaves) {
        if (const auto* below = scan.wholeDeviceOf(slave)) collectDisksUnder(scan, *below, depth + 1, disks);
    }
}

}  // namespace

std::vector<const BlockDevice*> disksOfMount(const BlockDeviceScan& scan, const MountEntry& mount) {
    const BlockDevice* device = nullptr;
    if (const auto name = scan.kernelNameForNumber(mount.deviceNumber)) device = scan.wholeDeviceOf(*name);
    // File systems such as btrfs report an anonymous device number; their source still names the device.
    if (device == nullptr) device = deviceOfSource(scan, mount.source);
    std::vector<const BlockDevice*> disks;
    if (device != nullptr) collectDisksUnder(scan, *device, 0, disks);
    return disks;
}

const BlockDevice* diskOfMount(const BlockDeviceScan& scan, const MountEntry& mount) {
    const auto disks = disksOfMount(scan, mount);
    return disks.empty() ? nullptr : disks.front();
}

std::vector<std::string> findBootDisks(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts) {
    std::vector<std::string> names;
    if (const auto* root = findMount(mounts, "/")) {
        for (const auto* disk : disksOfMount(scan, *root)) names.push_back(disk->kernelName);
    }
    return names;
}

std::optional<std::string> findBootDisk(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts) {
    const auto names = findBootDisks(scan, mounts);
    if (names.empty()) return std::nullopt;
    return names.front();
}

}  // namespace host
