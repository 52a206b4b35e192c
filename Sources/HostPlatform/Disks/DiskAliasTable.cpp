#include "HostPlatform/Disks/DiskAliasTable.hpp"

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {
namespace {

// Present disks first; among the disks that are gone, the one recorded last holds the name now.
template <class Visit>
const AliasedDisk* findDisk(const std::vector<AliasedDisk>& disks, Visit matches) {
    for (const auto& d : disks) {
        if (d.present && matches(d)) return &d;
    }
    for (auto it = disks.rbegin(); it != disks.rend(); ++it) {
        if (!it->present && matches(*it)) return &*it;
    }
    return nullptr;
}

}  // namespace

const AliasedDisk* DiskAliasTable::disk(std::string_view alias) const {
    for (const auto& d : disks) {
        if (d.alias == alias) return &d;
    }
    return nullptr;
}

std::optional<std::string> DiskAliasTable::aliasOf(std::string_view kernelNameOrPath) const {
    const auto name = withoutDevicePrefix(kernelNameOrPath);
    if (name.empty()) return std::nullopt;
    if (const auto* d = findDisk(disks, [&](const AliasedDisk& d) { return d.kernelName == name; })) return d->alias;
    for (const auto& d : disks) {
        if (!d.present) continue;
        for (const auto& part : d.partitions) {
            if (part.kernelName == name) return part.alias;
        }
    }
    // A partition the table does not list: one of a disk that is gone, or one just created.
    const auto split = splitPartitionKernelName(name);
    if (!split) return std::nullopt;
    const auto* d = findDisk(disks, [&](const AliasedDisk& d) { return d.kernelName == split->first; });
    if (d == nullptr) return std::nullopt;
    return d->alias + "s" + std::to_string(split->second);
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
