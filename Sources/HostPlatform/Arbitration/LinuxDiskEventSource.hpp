#pragma once
// Arrivals and removals of whole disks on Linux. A change of a disk image's loop device is followed by that device
// alone: other programs attach and detach images all day, and an image's arrival tells the studio nothing, so it is
// noted without a name and only its removal is reported (by the alias it had, when it had one). Any other change
// compares the disks that have an alias and are present with those present before; a card put into a reader counts
// as an arrival like a plugged disk.

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "HostPlatform/Arbitration/BlockChangeFeed.hpp"
#include "HostPlatform/Arbitration/DiskEventDelivery.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

class LinuxDiskEventSource final : public DiskEventSource {
public:
    LinuxDiskEventSource(LinuxRoot root, std::filesystem::path aliasStore, std::unique_ptr<BlockChangeFeed> feed);

    std::vector<std::string> presentWholeDisks() override;
    std::optional<DiskEvent> nextEvent(std::stop_token stop) override;

private:
    // An image attached to a loop device, as its attach was read; the alias is known once a look named it.
    struct AttachedImage {
        BlockDevice device;
        std::optional<std::string> alias;
    };

    std::vector<std::string> lookAtEveryDisk();  // by alias number
    void followImage(const std::string& loopDevice);
    std::optional<std::string> recordedAliasOf(const BlockDevice& image) const;

    LinuxRoot root_;
    std::filesystem::path aliasStore_;
    std::unique_ptr<BlockChangeFeed> feed_;
    std::set<std::string> present_;                  // by alias
    std::map<std::string, AttachedImage> images_;    // by loop device
    std::deque<DiskEvent> pending_;
};

}  // namespace host
