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

// Once every disk that had the name is gone, the name belongs to none the table knows: whatever the kernel
// wrote under it later came from a disk attached after them that nobody saw.
const AliasedDisk* holderAt(const std::vector<const AliasedDisk*>& holders, TimePoint time) {
    for (const auto* d : holders) {
        if (goneBy(*d, time)) continue;
        if (d->arrivalFromKernel && d->appeared && time < *d->appeared) return nullptr;
        return d;
    }
    return nullptr;
}

// Whoever has the name now, else whoever had it last, so that a removal can still be reported.
const AliasedDisk* latestHolder(const std::vector<const AliasedDisk*>& holders) {
    const auto present = std::find_if(holders.begin(), holders.end(), [](const AliasedDisk* d) { return d->present; });
    if (present != holders.end()) return *present;
    return holders.empty() ? nullptr : holders.back();
}

}  // namespace

const AliasedDisk* DiskAliasTable::disk(std::string_view alias) const {
    for (const auto& d : disks) {
        if (d.alias == alias) return &d;
    }
    return nullptr;
}

std::optional<std::string> DiskAliasTable::aliasOf(std::string_view kernelNameOrPath) const {
    return KernelNameIndex(*this).aliasOf(kernelNameOrPath);
}

std::optional<std::string> DiskAliasTable::aliasAt(std::string_view kernelNameOrPath, TimePoint time) const {
    return KernelNameIndex(*this).aliasAt(kernelNameOrPath, time);
}

KernelNameIndex::KernelNameIndex(const DiskAliasTable& table) {
    for (const auto& d : table.disks) {
        holders_[d.kernelName].push_back(&d);
        if (!d.present) continue;
        for (const auto& part : d.partitions) presentPartitions_.try_emplace(part.kernelName, part.alias);
    }
    for (auto& [name, holders] : holders_) {
        std::stable_sort(holders.begin(), holders.end(),
                         [](const AliasedDisk* a, const AliasedDisk* b) { return a->appeared < b->appeared; });
    }
}

std::optional<std::string> KernelNameIndex::aliasOf(std::string_view kernelNameOrPath) const {
    return aliasBy(kernelNameOrPath, latestHolder);
}

std::optional<std::string> KernelNameIndex::aliasAt(std::string_view kernelNameOrPath, TimePoint time) const {
    return aliasBy(kernelNameOrPath, [time](const std::vector<const AliasedDisk*>& holders) {
        return holderAt(holders, time);
    });
}

std::optional<std::string> KernelNameIndex::aliasBy(std::string_view kernelNameOrPath, const HolderRule& holder) const {
    const auto name = withoutDevicePrefix(kernelNameOrPath);
    if (name.empty()) return std::nullopt;
    if (const auto held = holders_.find(name); held != holders_.end()) {
        const auto* d = holder(held->second);
        return d != nullptr ? std::optional(d->alias) : std::nullopt;
    }
    // A partition, also one of a disk that is gone or one just created that the table does not list.
    if (const auto split = splitPartitionKernelName(name)) {
        if (const auto held = holders_.find(split->first); held != holders_.end()) {
            const auto* d = holder(held->second);
            return d != nullptr ? std::optional(d->alias + "s" + std::to_string(split->second)) : std::nullopt;
        }
    }
    if (const auto part = presentPartitions_.find(name); part != presentPartitions_.end()) return part->second;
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
