#include "HostPlatform/Arbitration/DiskArbitration.hpp"

#include <mutex>
#include <optional>

#include "HostPlatform/Arbitration/DiskEventDelivery.hpp"
#include "HostPlatform/Arbitration/LinuxDiskDescriptions.hpp"
#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"
#include "HostPlatform/Disks/DiskAliasStore.hpp"

namespace host {

namespace {

class LinuxDiskArbitration final : public DiskArbitration {
public:
    LinuxDiskArbitration(LinuxRoot root, std::filesystem::path aliasStore)
        : root_(std::move(root)),
          aliasStore_(aliasStore.empty() ? DiskAliasStore::defaultFile() : std::move(aliasStore)) {}

    // A session that is not told of changes is a pass over the disks as they stand (a discovery asks about
    // every disk and partition in turn): the machine is read at its first question, not walked again at
    // each. A session that delivers events describes the machine as it is at every question.
    std::optional<DiskDescription> copyDescription(std::string_view bsdName) override {
        const std::lock_guard lock(mutex_);
        if (scheduled_) return describeNow(bsdName);
        if (!snapshot_) {
            auto& taken = snapshot_.emplace();
            DiskAliasTable aliases;
            taken.catalog = currentDiskCatalog(root_, aliasStore_, taken.scan, aliases);
        }
        return describeCatalogDisk(snapshot_->catalog, snapshot_->scan, bsdName);
    }

    void schedule(Callback appeared, Callback disappeared) override {
        {
            const std::lock_guard lock(mutex_);
            scheduled_ = true;
        }
        delivery_.start(std::make_unique<LinuxDiskEventSource>(root_, aliasStore_,
                                                               makeUdevBlockChangeFeed(blockEventGroup(root_))),
                        std::move(appeared), std::move(disappeared));
    }

    void unschedule() override {
        delivery_.stop();
        const std::lock_guard lock(mutex_);
        scheduled_ = false;
        snapshot_.reset();
    }

private:
    // The one who follows disks as they come and go is the studio, which shows drives alone: other programs
    // attach and detach images all day, and each is known for one by its name, without reading the machine's
    // every disk. A drive is described from the machine read anew, images named only.
    std::optional<DiskDescription> describeNow(std::string_view bsdName) {
        DiskLook look(root_, aliasStore_, ImageReading::namesOnly);
        if (auto image = describeImageByName(look, bsdName)) return image;
        BlockDeviceScan scan;
        DiskAliasTable aliases;
        const auto catalog = diskCatalogOf(look, scan, aliases);
        return describeCatalogDisk(catalog, scan, bsdName);
    }

    struct Snapshot {
        BlockDeviceScan scan;
        LinuxDiskCatalog catalog;
    };

    LinuxRoot root_;
    std::filesystem::path aliasStore_;
    std::mutex mutex_;
    bool scheduled_ = false;           // guarded by mutex_
    std::optional<Snapshot> snapshot_;  // guarded by mutex_
    DiskEventDelivery delivery_;  // last: its thread ends before the members above go
};

}  // namespace

std::unique_ptr<DiskArbitration> makeLinuxDiskArbitration(LinuxRoot root, std::filesystem::path aliasStore) {
    return std::make_unique<LinuxDiskArbitration>(std::move(root), std::move(aliasStore));
}

}  // namespace host
