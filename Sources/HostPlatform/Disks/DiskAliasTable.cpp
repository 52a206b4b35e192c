#include "HostPlatform/Disks/DiskAliasTable.hpp"

#include <algorithm>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

bool goneBy(const AliasedDisk& disk, TimePoint time) {
    // A disk that is gone without a known time is taken as gone before anything asked about.
    return !disk.present && (!disk.removed || *disk.removed <= time);
}

const AliasedDisk* holderAt(const std::vector<AliasedDisk>& disks, std::string_view kernelName, TimePoint time) {
    std::vector<const AliasedDisk*> holders;
    for (const auto& d : disks) {
        if (d.kernelName == kernelName) holders.push_back(&d);
    }
    if (holders.empty()) return nullptr;
    std::stable_sort(holders.begin(), holders.end(),
                     [](const AliasedDisk* a, const AliasedDisk* b) { return a->appeared < b->appeared; });
    for (const auto* d : holders) {
        if (goneBy(*d, time)) continue;
        if (d->arrivalFromKernel && d->appeared && time < *d->appeared) return nullptr;
        return d;
    }
    return holders.back();
}

bool isHeldName(const std::vector<AliasedDisk>& disks, std::string_view kernelName) {
    return std::any_of(disks.begin(), disks.end(), [&](const AliasedDisk& d) { return d.kernelName == kernelName; });
}

}  // namespace

const AliasedDisk* DiskAliasTable::disk(std::string_view alias) const {
    for (const auto& d : disks) {
        if (d.alias == alias) return &d;
    }
    return nullptr;
}

std::optional<std::string> DiskAliasTable::aliasOf(std::string_view kernelNameOrPath) const {
    return aliasAt(kernelNameOrPath, TimePoint::max());
}

std::optional<std::string> DiskAliasTable::aliasAt(std::string_view kernelNameOrPath, TimePoint time) const {
    const auto name = withoutDevicePrefix(kernelNameOrPath);
    if (name.empty()) return std::nullopt;
    if (isHeldName(disks, name)) {
        const auto* d = holderAt(disks, name, time);
        return d != nullptr ? std::optional(d->alias) : std::nullopt;
    }
    // A partition, also one of a disk that is gone or one just created that the table does not list.
    if (const auto split = splitPartitionKernelName(name); split && isHeldName(disks, split->first)) {
        const auto* d = holderAt(disks, split->first, time);
        return d != nullptr ? std::optional(d->alias + "s" + std::to_string(split->second)) : std::nullopt;
    }
    for (const auto& d : disks) {
        if (!d.present) continue;
        for (const auto& part : d.partitions) {
            if (part.kernelName == name) return part.alias;
        }
    }
    return std::nullopt;
}

std::optional<DiskNode> DiskAliasTable::nodeOf(std::string_view aliasOrPath) const {
    const auto name = parseDiskAlias(withoutDevicePrefix(aliasOrPath));
    if (!name) return std::nullopt;
    const auto* d = disk(DiskAliasName{name->disk, std::nullopt}.text());
    if (d == nullptr || !d->present) return std::nullopt;
    if (!name->partition) return DiskNode{d->kernelName, d->deviceNumber};
    for (const auto& part : d->partitions) {
        if (part.number == *name->partition) return DiskNode{part.kernelName, part.deviceNumber};
    }
    return std::nullopt;
}

std::string DiskAliasTable::canonicalIdentifier(std::string_view userText) const {
    if (matchesDiskIdentifierPattern(withoutDevicePrefix(userText))) return std::string(userText);
    return aliasOf(userText).value_or(std::string(userText));
}

}  // namespace host
