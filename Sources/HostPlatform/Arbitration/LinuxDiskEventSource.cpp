/*
 * Turns block device changes into arrivals and removals of whole disks. presentWholeDisks sets the
 * state that nextEvent compares with, so it belongs before the first nextEvent; otherwise the
 * first full comparison reports the disks already there as arrivals. A change either concerns one
 * loop device, which followImage handles, or leads to a fresh look at every disk. Both ways queue
 * their events in pending_, which nextEvent empties one per call.
 */
#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Registry/DiskStatisticsRegistry.hpp"

namespace host {

LinuxDiskEventSource::LinuxDiskEventSource(LinuxRoot root, std::filesystem::path aliasStore,
                                           std::unique_ptr<BlockChangeFeed> feed)
    : root_(std::move(root)), aliasStore_(std::move(aliasStore)), feed_(std::move(feed)) {}

std::vector<std::string> LinuxDiskEventSource::presentWholeDisks() {
    auto names = lookAtEveryDisk();
    present_ = {names.begin(), names.end()};
    return names;
}

// Names are all a change needs: the disk images are read no further than their attach.
std::vector<std::string> LinuxDiskEventSource::lookAtEveryDisk() {
    std::vector<std::string> names;
    std::map<std::string, AttachedImage> images;
    DiskLook look(root_, aliasStore_, ImageReading::namesOnly);
    for (const auto& disk : look.aliases().disks) {
        if (!disk.present) continue;
        names.push_back(disk.alias);
        const auto* device = look.scan().device(disk.kernelName);
        if (device != nullptr && device->transport == BlockTransport::loop) {
            images.emplace(disk.kernelName, AttachedImage{*device, disk.alias});
        }
    }
    // Replaced as a whole, so images noted without an alias give way to what this look named.
    images_ = std::move(images);
    return names;
}

// A known image that is gone or replaced is reported as removed if it has an alias; a new one is
// only noted. When one image is swapped for another between two reads, this gives a removal for
// the old and silence for the new.
void LinuxDiskEventSource::followImage(const std::string& loopDevice) {
    auto now = readBlockDevice(root_, loopDevice, ImageReading::namesOnly);
    const bool attached = now && !now->backingFile.empty();
    if (const auto known = images_.find(loopDevice); known != images_.end()) {
        const auto& before = known->second.device;
        // Another change of the same attach (its partitions read again, its size set).
        if (attached && DiskAttach::of(before).isAttachOf(*now) && before.backingFile == now->backingFile) return;
        // Must come before the erase, because `before` refers into the map entry.
        const auto alias = known->second.alias ? known->second.alias : recordedAliasOf(before);
        images_.erase(known);
        if (alias) {
            // Taken out here too, or the next full comparison would report the same removal again.
            present_.erase(*alias);
            pending_.push_back({false, *alias});
            DiskStatisticsRegistry::shared().disksChanged();
        }
    }
    if (attached) images_.emplace(loopDevice, AttachedImage{std::move(*now), std::nullopt});
}

// An image attached since the last look has the alias a listing gave it meanwhile (the studio may show it then), and
// none when nobody listed it.
std::optional<std::string> LinuxDiskEventSource::recordedAliasOf(const BlockDevice& image) const {
    const auto map = LinuxDiskAliases(root_, aliasStore_).recordedMap();
    const auto* record = map ? map->find(diskIdentityOf(image)) : nullptr;
    if (record == nullptr) return std::nullopt;
    return DiskAliasName{.disk = static_cast<int>(record->number), .partition = std::nullopt}.text();
}

std::optional<DiskEvent> LinuxDiskEventSource::nextEvent(std::stop_token stop) {
    // Events left from an earlier change go out before the feed is asked again.
    while (pending_.empty()) {
        const auto changed = feed_->waitForChange(stop);
        if (!changed) return std::nullopt;
        if (changed->starts_with("loop")) {
            followImage(*changed);
            continue;
        }
        DiskStatisticsRegistry::shared().disksChanged();
        const auto now = lookAtEveryDisk();
        const std::set<std::string> current(now.begin(), now.end());
        // Removals are queued ahead of arrivals: with disk2 and disk3 before and disk3 and disk4
        // now, disk2 leaves first, then disk4 arrives.
        for (const auto& name : present_) {
            if (!current.contains(name)) pending_.push_back({false, name});
        }
        for (const auto& name : now) {
            if (!present_.contains(name)) pending_.push_back({true, name});
        }
        present_ = current;
    }
    auto event = std::move(pending_.front());
    pending_.pop_front();
    return event;
}

}  // namespace host
