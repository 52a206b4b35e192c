#include "HostPlatform/KernelLog/KernelAttachDates.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace host {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

bool containsAt(std::string_view text, std::string_view part, std::size_t from = 0) {
    return text.find(part, from) != std::string_view::npos;
}

// The disks of the table by kernel name, each name's holders in the order they were seen.
std::map<std::string, std::vector<AliasedDisk*>> holdersByName(std::vector<AliasedDisk>& disks) {
    std::map<std::string, std::vector<AliasedDisk*>> holders;
    for (auto& disk : disks) holders[disk.kernelName].push_back(&disk);
    for (auto& [name, list] : holders) {
        std::stable_sort(list.begin(), list.end(),
                         [](const AliasedDisk* a, const AliasedDisk* b) { return a->appeared < b->appeared; });
    }
    return holders;
}

std::optional<TimePoint> latestAttachLine(const std::vector<KernelLogEntry>& entries, std::string_view kernelName,
                                          std::optional<TimePoint> after, TimePoint until) {
    std::optional<TimePoint> latest;
    for (const auto& entry : entries) {
        if (entry.time > until || (after && entry.time <= *after)) continue;
        if (latest && entry.time <= *latest) continue;
        if (isKernelAttachLine(entry.message, kernelName)) latest = entry.time;
    }
    return latest;
}

}  // namespace

bool isKernelAttachLine(std::string_view message, std::string_view kernelName) {
    const std::string plain(kernelName);
    const std::string bracketed = "[" + plain + "] ";
    // Block devices whose capacity goes from nothing to something: loop attaches, media put in a drive.
    if (message.starts_with(plain + ": detected capacity change from 0 to ")) return true;
    // SCSI and virtio disks announce their size, and SCSI disks their attachment, under the bracketed name.
    if (const auto at = message.find(bracketed); at != std::string_view::npos) {
        return containsAt(message, "Attached SCSI", at) || containsAt(message, "logical blocks", at);
    }
    // Memory cards: "mmcblk0: mmc0:aaaa SC32G 29.7 GiB".
    return kernelName.starts_with("mmcblk") && message.starts_with(plain + ": mmc");
}

DiskAliasTable datedByKernelAttaches(DiskAliasTable aliases, const std::vector<KernelLogEntry>& entries) {
    for (auto& [name, holders] : holdersByName(aliases.disks)) {
        std::optional<TimePoint> previousSeen;
        AliasedDisk* previous = nullptr;
        for (auto* disk : holders) {
            const auto seen = disk->appeared;
            if (seen) {
                if (const auto attached = latestAttachLine(entries, name, previousSeen, *seen)) {
                    disk->appeared = attached;
                    if (previous != nullptr && (!previous->removed || *previous->removed > *attached)) {
                        previous->removed = attached;
                    }
                }
            }
            previousSeen = seen;
            previous = disk;
        }
    }
    return aliases;
}

TimePoint attachLinesNeededSince(const DiskAliasTable& aliases, TimePoint since) {
    auto disks = aliases.disks;
    for (const auto& [name, holders] : holdersByName(disks)) {
        if (holders.size() > 1 && holders.front()->appeared) since = std::min(since, *holders.front()->appeared);
    }
    return since;
}

}  // namespace host
