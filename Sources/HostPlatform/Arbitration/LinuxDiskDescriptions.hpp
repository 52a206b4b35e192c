#pragma once
// Disk descriptions of a Linux machine, from the disk catalog (sysfs, udev's records, mount table).

#include <optional>
#include <string_view>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/DiskUtility/LinuxDiskCatalog.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"

namespace host {

// The description of an alias (disk2, disk2s1); nothing for another kind of name or an unknown one.
std::optional<DiskDescription> describeCatalogDisk(const LinuxDiskCatalog& catalog, const BlockDeviceScan& scan,
                                                   std::string_view bsdName);

// For a program that shows drives alone: the description of a disk image (or one of its partitions) from its name
// and nothing more, read no further than `look` names it; nothing when `bsdName` is no image's. An image so
// described is one as its full description would be (its model reads "Disk Image").
std::optional<DiskDescription> describeImageByName(DiskLook& look, std::string_view bsdName);

// The catalog of the machine under `root` as it is now, or as the look a command holds saw it, with udev's
// records and the mount table.
LinuxDiskCatalog currentDiskCatalog(const LinuxRoot& root, const std::filesystem::path& aliasStore,
                                    BlockDeviceScan& scan, DiskAliasTable& aliases);
// The same of what `look` sees.
LinuxDiskCatalog diskCatalogOf(DiskLook& look, BlockDeviceScan& scan, DiskAliasTable& aliases);

}  // namespace host
