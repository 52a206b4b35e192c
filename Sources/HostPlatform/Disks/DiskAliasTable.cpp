#include "HostPlatform/Disks/DiskAliasTable.hpp"

#include <algorithm>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {
namespace {

using TimePoint = std::chrono::system_clock::time_point;
using Holders = std::vector<const AliasedDisk*>;  // the disks that had a name
using HolderRule = std::function<const AliasedDisk*(const Holders&)>;

bool goneBy(const AliasedDisk& disk, TimePoint time) {
    // A disk that is gone without a known time is taken as gone before anything asked about.
    return !disk.present && (!disk.removed || *disk.removed <= time);
}

// Once every disk that had the name is gone, the name belongs to none the table knows: whatever the kernel
// wrote under it later came from a disk attached after them that nobody saw.
const AliasedDisk* holderAt(const Holders& holders, TimePoint time) {
    for (const auto* d : holders) {
        if (goneBy(*d, time)) continue;
        if (d->arrivalFromKernel && d->appeared && time < *d->appeared) return nullptr;
        return d;
    }
    return nullptr;
}

// Whoever has the name now, else whoever had it last, so that a removal can still be reported.
const AliasedDisk* latestHolder(const Holders& holders) {
    const auto present = std::find_if(holders.begin(), holders.end(), [](const AliasedDisk* d) { return d->present; });
    if (present != holders.end()) return *present;
    return holders.empty() ? nullptr : holders.back();
}

void sortByAppearance(Holders& holders) {
    std::stable_sort(holders.begin(), holders.end(),
                     [](const AliasedDisk* a, const AliasedDisk* b) { return a->appeared < b->appeared; });
}

// The alias of a whole disk or a partition by its kernel name, whatever finds the disks that had a name
// (`holdersOf`, in the order they appeared; none when no disk had it) and the alias of a present disk's
// partition (`presentPartition`).
std::optional<std::string> aliasFor(std::string_view kernelNameOrPath,
                                    const std::function<Holders(std::string_view)>& holdersOf,
                                    const std::function<std::optional<std::string>(std::string_view)>& presentPartition,
                                    const HolderRule& holder) {
    const auto name = withoutDevicePrefix(kernelNameOrPath);
    if (name.empty()) return std::nullopt;
    if (const auto holders = holdersOf(name); !holders.empty()) {
        const auto* d = holder(holders);
        return d != nullptr ? std::optional(d->alias) : std::nullopt;
    }
    // A partition, also one of a disk that is gone or one just created that the table does not list.
    if (const auto split = splitPartitionKernelName(name)) {
        if (const auto holders = holdersOf(split->first); !holders.empty()) {
            const auto* d = holder(holders);
            return d != nullptr ? std::optional(d->alias + "s" + std::to_string(split->second)) : std::nullopt;
        }
    }
    return presentPartition(name);
}

}  // namespace

const AliasedDisk* DiskAliasTable::disk(std::string_view alias) const {
    for (const auto& d : disks) {
        if (d.alias == alias) return &d;
    }
    return nullptr;
}

std::optional<std::string> DiskAliasTable::aliasOf(std::string_view kernelNameOrPath) const {
    return aliasBy(kernelNameOrPath, latestHolder);
}

std::optional<std::string> DiskAliasTable::aliasAt(std::string_view kernelNameOrPath, TimePoint time) const {
    return aliasBy(kernelNameOrPath, [time](const Holders& holders) { return holderAt(holders, time); });
}

// One lookup: a pass over the disks costs less than an index of them.
std::optional<std::string> DiskAliasTable::aliasBy(std::string_view kernelNameOrPath, const HolderRule& holder) const {
    return aliasFor(
        kernelNameOrPath,
        [this](std::string_view name) {
            Holders holders;
            for (const auto& d : disks) {
                if (d.kernelName == name) holders.push_back(&d);
            }
            sortByAppearance(holders);
            return holders;
        },
        [this](std::string_view name) -> std::optional<std::string> {
            for (const auto& d : disks) {
                if (!d.present) continue;
                for (const auto& part : d.partitions) {
                    if (part.kernelName == name) return part.alias;
                }
            }
            return std::nullopt;
        },
        holder);
}

KernelNameIndex::KernelNameIndex(const DiskAliasTable& table) {
    for (const auto& d : table.disks) {
        holders_[d.kernelName].push_back(&d);
        if (!d.present) continue;
        for (const auto& part : d.partitions) presentPartitions_.try_emplace(part.kernelName, part.alias);
    }
    for (auto& [name, holders] : holders_) sortByAppearance(holders);
}

std::optional<std::string> KernelNameIndex::aliasAt(std::string_view kernelNameOrPath, TimePoint time) const {
    return aliasFor(
        kernelNameOrPath,
        [this](std::string_view name) {
            const auto held = holders_.find(name);
            return held != holders_.end() ? held->second : Holders{};
        },
        [this](std::string_view name) -> std::optional<std::string> {
            const auto part = presentPartitions_.find(name);
            return part != presentPartitions_.end() ? std::optional(part->second) : std::nullopt;
        },
        [time](const Holders& holders) { return holderAt(holders, time); });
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
