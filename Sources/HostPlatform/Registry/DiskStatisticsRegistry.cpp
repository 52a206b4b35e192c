/*
 * Builds a three-level registry for one whole disk: the root, a block-storage driver with its
 * statistics, and the media below it. The kernel name behind the alias comes from nodeOf, which
 * keeps the last answer in a single slot. That slot is emptied by disksChanged, which registryOf
 * also calls when the statistics cannot be read. The mutex covers the slot alone, so the alias
 * table and the counters are read without holding it.
 */
#include "HostPlatform/Registry/DiskStatisticsRegistry.hpp"

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/Registry/DriverStatistics.hpp"

namespace host {

// The root is copied into root_ before it is moved into ownErrors_; the members' declaration order
// guarantees this.
DiskStatisticsRegistry::DiskStatisticsRegistry(LinuxRoot root, std::filesystem::path aliasStore)
    : root_(root), aliasStore_(std::move(aliasStore)), ownErrors_(std::move(root)) {}

std::optional<DiskStatisticsRegistry::Node> DiskStatisticsRegistry::nodeOf(std::string_view bsdName) {
    {
        const std::lock_guard lock(mutex_);
        if (node_ && node_->alias == bsdName) return node_;
    }
    const auto name = parseDiskAlias(bsdName);
    if (!name || name->partition) return std::nullopt;
    const auto node = LinuxDiskAliases(root_, aliasStore_).presentTable().nodeOf(bsdName);
    if (!node) return std::nullopt;
    // Locked anew, since the lookup ran without the lock. The returned copy is made before the
    // lock is released.
    const std::lock_guard lock(mutex_);
    node_ = Node{std::string(bsdName), node->kernelName};
    return node_;
}

IORegistry DiskStatisticsRegistry::registryOf(std::string_view bsdName) {
    if (simulatedMachineRoot()) return readIORegistry();
    IORegistry registry;
    const auto node = nodeOf(bsdName);
    if (!node) return registry;
    auto statistics = readDriverStatistics(root_, node->kernelName, ownErrors_);
    if (!statistics) {
        disksChanged();  // the disk left without anyone saying so: look again next time
        return registry;
    }
    const auto root = registry.addEntry({"IORegistryEntry", "Root", {}, {}});
    const auto driver =
        registry.addEntry({"IOBlockStorageDriver", "IOBlockStorageDriver", {{"Statistics", std::move(*statistics)}}, {}},
                          root);
    registry.addEntry({"IOMedia", node->alias + " Media", {{"BSD Name", node->alias}, {"Whole", true}}, {}}, driver);
    return registry;
}

void DiskStatisticsRegistry::disksChanged() {
    const std::lock_guard lock(mutex_);
    node_.reset();
}

DiskStatisticsRegistry& DiskStatisticsRegistry::shared() {
    static DiskStatisticsRegistry registry;
    return registry;
}

}  // namespace host
