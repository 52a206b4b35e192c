#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

    // The disks present and those gone this boot session.
    DiskAliasTable table() override;
    std::optional<ResolvedDevice> resolveDevicePath(std::string_view path) override;

    // The disks present alone: what a listing shows, without reading the records of the disks that are gone.
    DiskAliasTable presentTable();

    // The table of the present disks for a scan and mount table already read (the mount table tells which disk
    // holds "/"); disks that appeared or left since the last look are marked at `now`.
    DiskAliasTable tableFor(const BlockDeviceScan& scan, const std::vector<MountEntry>& mounts,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // `present` (a table tableFor made) and the disks gone this boot session, as the history recorded them.
    DiskAliasTable withGoneDisks(DiskAliasTable present);

    // The alias map as it stands, for a look that reads some of the disks alone; none when it is of another boot.
    std::optional<DiskAliasMap> recordedMap();

private:
    LinuxRoot root_;
    DiskAliasStore store_;
};

// The identity the alias map keys a disk by.
DiskIdentity diskIdentityOf(const BlockDevice& device);

// The kernel name `map` records for the present disk `alias`; none when it records none.
std::optional<std::string> recordedKernelNameOf(const DiskAliasMap& map, std::string_view alias);

// The table of the disks of `scan` as `map` records them; none when a disk of the scan is not recorded as it is now
// (a full look then brings the map up to date).
std::optional<DiskAliasTable> recordedTableFor(const DiskAliasMap& map, const BlockDeviceScan& scan);

// A program that holds a look at this machine's disks hands the alias map it keeps to the tools it starts in
// this variable, so a tool that only names disks (the log tool) reads the map instead of listing every disk again.
inline constexpr std::string_view kAliasMapVariable = "DREVON_ALIAS_MAP";

// The variables that hand the held look's alias map over (none when no look is held).
std::map<std::string, std::string> aliasMapHandOver();

// The aliases of the map handed over to this program and of the history beside it, when they were and are of this
// boot session: the disks' names and dates as recorded, present and gone, without their partitions (partition names
// are read from the disks' own). With `goneSince`, only the disks seen gone since then are taken from the history.
// Only this program's own map is taken (`ownMapFile`, else the one in its runtime folder, which its parent shares),
// and only while every record of it agrees with the disks under `root`; none otherwise.
std::optional<DiskAliasTable> handedOverAliasTable(
    const LinuxRoot& root = {}, std::optional<std::chrono::system_clock::time_point> goneSince = std::nullopt,
    const std::optional<std::filesystem::path>& ownMapFile = std::nullopt);

}  // namespace host
