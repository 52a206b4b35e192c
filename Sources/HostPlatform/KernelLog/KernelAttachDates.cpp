#include "HostPlatform/KernelLog/KernelAttachDates.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "HostPlatform/KernelLog/KernelStorageLines.hpp"
#include "HostPlatform/Regex.hpp"

namespace host {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

bool containsAt(std::string_view text, std::string_view part, std::size_t from = 0) {
    return text.find(part, from) != std::string_view::npos;
}

// A memory card's attach line: the card's name, its host and card address, then its product name and size.
const Regex& mmcAttach() {
    static const Regex shape("^(mmcblk[0-9]+): mmc[0-9]+:[0-9a-f]{4} ");
    return shape;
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

// The kernel's attach lines by the name they attach, each name's in time order: the log is read once, not
// once for every disk the boot session has seen.
using AttachLines = std::map<std::string, std::vector<const KernelLogEntry*>, std::less<>>;

AttachLines attachLinesByName(const std::vector<KernelLogEntry>& entries) {
    AttachLines lines;
    for (const auto& entry : entries) {
        for (const auto name : attachedNames(entry.message)) lines[std::string(name)].push_back(&entry);
    }
    for (auto& [name, list] : lines) {
        std::stable_sort(list.begin(), list.end(),
                         [](const KernelLogEntry* a, const KernelLogEntry* b) { return a->time < b->time; });
    }
    return lines;
}

// The kernel's attach lines for the name after `after` and no later than `until`, in order.
std::vector<const KernelLogEntry*> attachLines(const AttachLines& byName, std::string_view kernelName,
                                               std::optional<TimePoint> after, TimePoint until) {
    std::vector<const KernelLogEntry*> lines;
    const auto found = byName.find(kernelName);
    if (found == byName.end()) return lines;
    for (const auto* entry : found->second) {
        if (entry->time > until || (after && entry->time <= *after)) continue;
        lines.push_back(entry);
    }
    return lines;
}

// When the last attach began: a SCSI disk states its size first and says it is attached only after its
// partitions were read (the reads a failing disk fails first), so its arrival is the size line before.
TimePoint lastArrival(const std::vector<const KernelLogEntry*>& lines) {
    const auto isCompletion = [](const KernelLogEntry* line) { return containsAt(line->message, "Attached SCSI"); };
    const auto last = lines.size() - 1;
    if (last > 0 && isCompletion(lines[last]) && !isCompletion(lines[last - 1])) return lines[last - 1]->time;
    return lines[last]->time;
}

}  // namespace

std::vector<std::string_view> attachedNames(std::string_view message) {
    const auto line = kernelStorageLine(message);
    const auto rest = line ? message.substr(line->deviceAt + line->deviceLength) : std::string_view();
    // Block devices whose capacity goes from nothing to something: loop attaches, media put in a drive.
    if (line && line->kind == KernelStorageLineKind::capacityChange) {
        if (rest.starts_with(": detected capacity change from 0 to ")) return {line->device(message)};
        return {};
    }
    // SCSI and virtio disks announce their size, and SCSI disks their attachment, under the name in their device
    // field.
    if (line && (line->kind == KernelStorageLineKind::scsiDisk || line->kind == KernelStorageLineKind::virtioDisk)) {
        if (rest.starts_with("] Attached SCSI") || containsAt(rest, " logical blocks")) return {line->device(message)};
        return {};
    }
    // Memory cards: "mmcblk0: mmc0:aaaa SC32G 29.7 GiB".
    if (const auto card = mmcAttach().firstMatch(message); card && card->ranges[1]) {
        return {message.substr(card->ranges[1]->location, card->ranges[1]->length)};
    }
    return {};
}

bool isKernelAttachLine(std::string_view message, std::string_view kernelName) {
    const auto names = attachedNames(message);
    return std::find(names.begin(), names.end(), kernelName) != names.end();
}

DiskAliasTable datedByKernelAttaches(DiskAliasTable aliases, const std::vector<KernelLogEntry>& entries) {
    const auto byName = attachLinesByName(entries);
    for (auto& [name, holders] : holdersByName(aliases.disks)) {
        std::optional<TimePoint> previousSeen;
        AliasedDisk* previous = nullptr;
        for (auto* disk : holders) {
            const auto seen = disk->appeared;
            if (seen) {
                // The latest attach before this disk was seen is its own; the first after the previous holder
                // was seen ended that one's hold (a disk nobody saw may have held the name in between).
                if (const auto attaches = attachLines(byName, name, previousSeen, *seen); !attaches.empty()) {
                    disk->appeared = lastArrival(attaches);
                    disk->arrivalFromKernel = true;
                    const auto firstAttach = attaches.front()->time;
                    if (previous != nullptr && (!previous->removed || *previous->removed > firstAttach)) {
                        previous->removed = firstAttach;
                    }
                }
            }
            previousSeen = seen;
            previous = disk;
        }
        // An attach after the last disk seen with the name is of a disk nobody saw: the seen one was gone by then.
        if (previous != nullptr && !previous->present && previousSeen) {
            if (const auto later = attachLines(byName, name, previousSeen, TimePoint::max()); !later.empty()) {
                const auto firstAttach = later.front()->time;
                if (!previous->removed || *previous->removed > firstAttach) previous->removed = firstAttach;
            }
        }
    }
    return aliases;
}

TimePoint attachLinesNeededSince(const DiskAliasTable& aliases, TimePoint since) {
    auto disks = aliases.disks;
    for (const auto& [name, holders] : holdersByName(disks)) {
        if (holders.size() > 1 && holders.front()->appeared) since = std::min(since, *holders.front()->appeared);
        if (!holders.back()->present && holders.back()->appeared) since = std::min(since, *holders.back()->appeared);
    }
    return since;
}

}  // namespace host
