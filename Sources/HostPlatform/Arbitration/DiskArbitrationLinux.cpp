#include "HostPlatform/Arbitration/DiskArbitration.hpp"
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

    std::optional<DiskDescription> copyDescription(std::string_view bsdName) override {
        BlockDeviceScan scan;
        DiskAliasTable aliases;
        const auto catalog = currentDiskCatalog(root_, aliasStore_, scan, aliases);
        return describeCatalogDisk(catalog, scan, bsdName);
    }

    void schedule(Callback appeared, Callback disappeared) override {
        delivery_.start(std::make_unique<LinuxDiskEventSource>(root_, aliasStore_,
                                                               makeUdevBlockChangeFeed(blockEventGroup(root_))),
                        std::move(appeared), std::move(disappeared));
    }

    void unschedule() override { delivery_.stop(); }

private:
    LinuxRoot root_;
    std::filesystem::path aliasStore_;
    DiskEventDelivery delivery_;  // last: its thread ends before the members above go
};

}  // namespace

std::unique_ptr<DiskArbitration> makeLinuxDiskArbitration(LinuxRoot root, std::filesystem::path aliasStore) {
    return std::make_unique<LinuxDiskArbitration>(std::move(root), std::move(aliasStore));
}

}  // namespace host
