#pragma once
// The documents of the stand-in disk utility on Linux: the property lists of `list -plist`,
// `info -plist` and `apfs list -plist` in the macOS tool's shape, and the alias table of plain `list`.

#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/DiskUtility/LinuxDiskCatalog.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace host {

PlistDictionary diskListDocument(const LinuxDiskCatalog& catalog);

// The description of a whole disk (`volume` is the disk's own `whole`) or of one partition. `smartStatus` is the
// drive's verdict ("Verified", "Failing") when one was read from it; without one the description says
// "Not Supported", never "Verified" by default.
PlistDictionary diskInfoDocument(const CatalogDisk& disk, const CatalogVolume& volume,
                                 const std::optional<std::string>& smartStatus = std::nullopt);

// Linux has no APFS containers.
PlistDictionary apfsListDocument();

// One line per alias of a present disk or partition with the node it stands for.
std::string aliasTableText(const LinuxDiskCatalog& catalog, const DiskAliasTable& aliases);

// The column layout of that table, shared with the simulated machine's; the header is aliasTableLine("ALIAS", …).
std::string aliasTableLine(std::string_view alias, std::string_view device, std::string_view description,
                           std::string_view mountPoint);
extern const std::string kAliasTableHeader;

// Whether lsblk's type names a file system (rather than swap, an LVM or RAID member, an encrypted container).
bool holdsFileSystem(const CatalogVolume& volume);

}  // namespace host
