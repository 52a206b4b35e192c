/*
 * Answers questions about volumes from the running Linux system: stat for file system numbers, the
 * mount table for what is mounted where, and the block device tree for the disks below. Device
 * names are turned into disk aliases so that callers can compare them. One process-wide pointer
 * selects the probe in use, and the scope class swaps it.
 */
#include "PelorinCore/Engine/RecoveryVolumeProbe.hpp"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Linux/BootDisk.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace pelorin {
namespace {

// Not owned; null means the system probe is in use.
std::atomic<RecoveryVolumeProbe*> installed{nullptr};

// The result points into mounts, so the caller must keep that vector alive while using it. Null
// when the path cannot be resolved.
const host::MountEntry* mountHolding(const std::vector<host::MountEntry>& mounts, const std::string& existingPath) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(existingPath, error);
    return error ? nullptr : host::findMountContaining(mounts, resolved.string());
}

}  // namespace

std::optional<std::string> RecoveryVolumeProbe::volumePath(const std::string& existingPath) {
    const auto volume = host::volumeInfo(existingPath);
    if (!volume) return std::nullopt;
    return volume->mountPoint;
}

std::optional<std::uint64_t> RecoveryVolumeProbe::fileSystemNumber(const std::string& existingPath) {
    struct stat info {};
    if (::stat(existingPath.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_dev);
}

std::optional<std::string> RecoveryVolumeProbe::mountedFrom(const std::string& existingPath) {
    const auto mounts = host::readMountInfo(host::LinuxRoot{});
    const auto* mount = mountHolding(mounts, existingPath);
    if (mount == nullptr) return std::nullopt;
    // The rules compare disk names as the rest of the system writes them, so a kernel device becomes its alias.
    if (const auto alias = host::makeDiskAliases()->table().aliasOf(mount->source)) return "/dev/" + *alias;
    return mount->source;
}

std::vector<std::string> RecoveryVolumeProbe::disksBeneath(const std::string& existingPath) {
    const host::LinuxRoot root;
    const auto mounts = host::readMountInfo(root);
    const auto* mount = mountHolding(mounts, existingPath);
    if (mount == nullptr) return {};
    const auto table = host::makeDiskAliases()->table();
    std::vector<std::string> disks;
    for (const auto* disk : host::disksOfMount(host::scanSysBlock(root), *mount)) {
        // Disks without an alias are left out, since callers match on alias names.
        if (const auto alias = table.aliasOf(disk->kernelName)) disks.push_back("/dev/" + *alias);
    }
    return disks;
}

RecoveryVolumeProbe& RecoveryVolumeProbe::system() {
    static RecoveryVolumeProbe instance;
    return instance;
}

RecoveryVolumeProbe& RecoveryVolumeProbe::current() {
    // Acquire pairs with the release in the scope class, so a thread that sees a newly installed
    // probe also sees it fully built.
    RecoveryVolumeProbe* probe = installed.load(std::memory_order_acquire);
    return probe != nullptr ? *probe : system();
}

// The probe must outlive this scope. Scopes must end in reverse order of creation, or a probe
// whose scope is over would be put back.
ScopedRecoveryVolumeProbe::ScopedRecoveryVolumeProbe(RecoveryVolumeProbe& probe)
    : previous_(installed.exchange(&probe, std::memory_order_acq_rel)) {}

ScopedRecoveryVolumeProbe::~ScopedRecoveryVolumeProbe() { installed.store(previous_, std::memory_order_release); }

}  // namespace pelorin
