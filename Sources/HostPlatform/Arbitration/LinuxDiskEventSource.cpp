#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"

#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Registry/DiskStatisticsRegistry.hpp"

namespace host {

LinuxDiskEventSource::LinuxDiskEventSource(LinuxRoot root, std::filesystem::path aliasStore,
                                           std::unique_ptr<BlockChangeFeed> feed)
    : root_(std::move(root)), aliasStore_(std::move(aliasStore)), feed_(std::move(feed)) {}

// Names are all a change needs: the disks images are read no further than their attach, on a machine where other
// programs attach and detach a hundred of them.
std::vector<std::string> LinuxDiskEventSource::presentNow() const {
    std::vector<std::string> names;
    DiskLook look(root_, aliasStore_, ImageReading::namesOnly);
    for (const auto& disk : look.aliases().disks) {
        if (disk.present) names.push_back(disk.alias);
    }
    return names;
}

std::vector<std::string> LinuxDiskEventSource::presentWholeDisks() {
    auto names = presentNow();
    present_ = {names.begin(), names.end()};
    return names;
}

std::optional<DiskEvent> LinuxDiskEventSource::nextEvent(std::stop_token stop) {
    while (pending_.empty()) {
        if (!feed_->waitForChange(stop)) return std::nullopt;
        DiskStatisticsRegistry::shared().disksChanged();
        const auto now = presentNow();
        const std::set<std::string> current(now.begin(), now.end());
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
