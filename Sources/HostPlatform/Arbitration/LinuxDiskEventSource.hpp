#pragma once
// Arrivals and removals of whole disks on Linux: after every change the kernel reports, the disks
// that have an alias and are present are compared with those present before. A disk image attached
// to an existing loop device, or a card put into a reader, counts as an arrival like a plugged disk.

#include <deque>
#include <filesystem>
#include <set>

#include "HostPlatform/Arbitration/BlockChangeFeed.hpp"
#include "HostPlatform/Arbitration/DiskEventDelivery.hpp"
#include "HostPlatform/HostBackend.hpp"

namespace host {

class LinuxDiskEventSource final : public DiskEventSource {
public:
    LinuxDiskEventSource(LinuxRoot root, std::filesystem::path aliasStore, std::unique_ptr<BlockChangeFeed> feed);

    std::vector<std::string> presentWholeDisks() override;
    std::optional<DiskEvent> nextEvent(std::stop_token stop) override;

private:
    std::vector<std::string> presentNow() const;  // by alias number

    LinuxRoot root_;
    std::filesystem::path aliasStore_;
    std::unique_ptr<BlockChangeFeed> feed_;
    std::set<std::string> present_;
    std::deque<DiskEvent> pending_;
};

}  // namespace host
