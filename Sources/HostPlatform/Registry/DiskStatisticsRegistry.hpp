#pragma once
// The registry the live I/O sampler reads once a second, for one whole disk: its block-storage driver
// with "Statistics" and the whole-disk media below it. The full registry would list every disk, read
// the alias store and walk sysfs at every sample; here the disk's node is looked up once and kept until
// a disk event (or the disk's statistics vanish), so a sample reads the disk's counters and nothing else.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Disks/DiskAliasStore.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/OwnCommandErrors.hpp"
#include "HostPlatform/Registry/IORegistry.hpp"

namespace host {

class DiskStatisticsRegistry {
public:
    explicit DiskStatisticsRegistry(LinuxRoot root = {},
                                    std::filesystem::path aliasStore = DiskAliasStore::defaultFile());

    // The registry part of `bsdName` (a whole-disk alias); empty when it names no present disk. On a
    // simulated machine, the recorded registry.
    IORegistry registryOf(std::string_view bsdName);

    // A disk came or went: the next sample looks its disk up again.
    void disksChanged();

    // The one of this process, which the disk event source tells of changes.
    static DiskStatisticsRegistry& shared();

private:
    struct Node {
        std::string alias;
        std::string kernelName;
    };

    std::optional<Node> nodeOf(std::string_view bsdName);

    LinuxRoot root_;
    std::filesystem::path aliasStore_;
    OwnCommandErrorLedger ownErrors_;
    std::mutex mutex_;
    std::optional<Node> node_;  // guarded by mutex_
};

}  // namespace host
