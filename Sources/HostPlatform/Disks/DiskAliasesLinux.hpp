#pragma once

#include "HostPlatform/Disks/DiskAliasStore.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

class LinuxDiskAliases : public DiskAliases {
public:
    // `root` holds the sys/, proc/ and dev/ trees to read; `storeFile` the shared alias map.
    explicit LinuxDiskAliases(LinuxRoot root = {}, std::filesystem::path storeFile = DiskAliasStore::defaultFile());

    DiskAliasTable table() override;
    std::optional<ResolvedDevice> resolveDevicePath(std::string_view path) override;

    // The table for a scan already made (the disk utility builds its documents from the same scan);
    // disks that appeared or left since the last look are marked at `now`.
    DiskAliasTable tableFor(const BlockDeviceScan& scan,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // The same with the mount table already read (it tells which disk holds "/").
    DiskAliasTable tableFor(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

private:
    LinuxRoot root_;
    DiskAliasStore store_;
};

// The identity the alias map keys a disk by.
DiskIdentity diskIdentityOf(const BlockDevice& device);

}  // namespace host
