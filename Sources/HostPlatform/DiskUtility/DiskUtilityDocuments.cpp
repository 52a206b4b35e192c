/*
 * Builds the property lists and the alias table from a disk catalog, without reading any device
 * itself. The list document walks the disks and their partitions through diskListEntry and
 * partitionListEntry, while the info document describes a single volume in full. Both take the
 * content name from contentOf and the probe state from addContentState, so listing and description
 * agree about a volume. The alias table renders the same catalog as text, in the order of the
 * alias table it is given.
 */
#include "HostPlatform/DiskUtility/DiskUtilityDocuments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "HostPlatform/DiskUtility/DiskContentNames.hpp"
#include "HostPlatform/Linux/TransportNames.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace host {
namespace {

// lsblk types of things that live in a partition but are not file systems one could mount or check.
constexpr std::array<std::string_view, 7> kContainerTypes = {
    "swap", "LVM2_member", "crypto_LUKS", "linux_raid_member", "zfs_member", "bcache", "ceph",
};

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char can hold.
std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Property list integers are stored signed here. A size above INT64_MAX is capped to it, where a
// bare cast would turn 2^64 - 1 into -1.
std::int64_t asInt64(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, static_cast<std::uint64_t>(INT64_MAX)));
}

// True for a disk formatted as a whole. As soon as partitions are listed, the file system type
// reported for the disk itself no longer counts.
bool holdsFileSystemDirectly(const CatalogDisk& disk) { return disk.partitions.empty() && holdsFileSystem(disk.whole); }

// The "Content" of a disk or partition: its scheme, its partition type, or the file system it holds directly.
std::string contentOf(const CatalogDisk& disk, const CatalogVolume& volume) {
    // Partition number 0 marks the whole disk. A partition is named by its type even when a file
    // system was found on it; a whole disk is named by its file system, if it holds one directly,
    // and otherwise by its partition scheme.
    if (volume.partitionNumber != 0) return partitionContent(volume.partitionType, volume.partitionTypeName);
    if (holdsFileSystemDirectly(disk)) return fileSystemNames(volume.fileSystemType, volume.fileSystemVersion).type;
    return partitionSchemeContent(disk.partitionTableType);
}

// Without space figures, or with a negative one, the answer is 0 rather than an absent value.
std::int64_t freeBytesOf(const CatalogVolume& volume) {
    return volume.space ? std::max<std::int64_t>(volume.space->availableBytes, 0) : 0;
}

// An unmounted volume counts as not writable. Absent space figures do not count against a mounted
// one.
bool isWritableVolume(const CatalogVolume& volume) {
    return volume.mountPoint && !volume.mountedReadOnly && !(volume.space && volume.space->readOnly);
}

// The mount point is written whatever the type, but name and UUID only for a real file system, so
// a swap partition's label is not shown as a volume name. VolumeName is present even when the
// label is empty; VolumeUUID is left out when unknown.
void addVolumeIdentity(PlistDictionary& out, const CatalogVolume& volume) {
    if (volume.mountPoint) out.entries["MountPoint"] = *volume.mountPoint;
    if (!holdsFileSystem(volume)) return;
    out.entries["VolumeName"] = volume.label;
    if (!volume.uuid.empty()) out.entries["VolumeUUID"] = upperCased(volume.uuid);
}

// Why nothing, or not everything, is shown of a disk's or a partition's content; empty when it was read.
std::string_view unknownContentText(DiskContentState state) {
    switch (state) {
        case DiskContentState::notYetProbed: return "not yet probed";
        case DiskContentState::unreadable: return "unreadable";
        case DiskContentState::partlyProbed: return "partly probed";
        case DiskContentState::known: break;
    }
    return {};
}

// The key is written only when something is unknown; its absence means the content was read.
void addContentState(PlistDictionary& entry, DiskContentState state) {
    if (const auto unknown = unknownContentText(state); !unknown.empty()) {
        entry.entries["ContentState"] = std::string(unknown);
    }
}

PlistDictionary partitionListEntry(const CatalogDisk& disk, const CatalogVolume& part) {
    PlistDictionary entry;
    entry.entries["Content"] = contentOf(disk, part);
    entry.entries["DeviceIdentifier"] = part.identifier;
    if (!part.partitionUuid.empty()) entry.entries["DiskUUID"] = upperCased(part.partitionUuid);
    entry.entries["Size"] = asInt64(part.sizeBytes);
    addContentState(entry, part.contentState);
    addVolumeIdentity(entry, part);
    return entry;
}

// A disk that holds a file system directly carries the volume keys itself and has no Partitions
// key. Other disks get the key even when the array is empty, as with a blank disk.
PlistDictionary diskListEntry(const CatalogDisk& disk) {
    PlistDictionary entry;
    entry.entries["Content"] = contentOf(disk, disk.whole);
    addContentState(entry, disk.contentState);
    entry.entries["DeviceIdentifier"] = disk.identifier;
    entry.entries["OSInternal"] = false;
    entry.entries["Size"] = asInt64(disk.whole.sizeBytes);
    if (holdsFileSystemDirectly(disk)) {
        addVolumeIdentity(entry, disk.whole);
        return entry;
    }
    PlistArray partitions;
    for (const auto& part : disk.partitions) partitions.emplace_back(partitionListEntry(disk, part));
    entry.entries["Partitions"] = std::move(partitions);
    return entry;
}

// The text for the table's description column. A partition with an ext4 volume labelled data
// reads: Linux Filesystem, Linux ext4 "data".
std::string describe(const CatalogDisk& disk, const CatalogVolume& volume) {
    const bool whole = volume.partitionNumber == 0;
    const auto unknown = unknownContentText(whole ? disk.contentState : volume.contentState);
    // A disk none of whose content is known names no more than the disk.
    if (whole && !unknown.empty() && disk.contentState != DiskContentState::partlyProbed) {
        return disk.model + ", " + std::string(unknown);
    }
    std::string text = whole ? disk.model : contentOf(disk, volume);
    // A whole disk with partitions skips this, so a file system is named on the partition's line
    // and not on the disk's.
    if ((!whole || holdsFileSystemDirectly(disk)) && holdsFileSystem(volume)) {
        text += ", " + fileSystemNames(volume.fileSystemType, volume.fileSystemVersion).name;
        if (!volume.label.empty()) text += " \"" + volume.label + "\"";
    }
    // Reached with a state for partitions and for partly probed disks; the state follows whatever
    // is already known, as in "<model>, partly probed".
    if (!unknown.empty()) text += ", " + std::string(unknown);
    return text;
}

std::string nameOfMounted(const CatalogVolume& volume) {
    return volume.label.empty() ? volume.identifier : volume.label;
}

}  // namespace

// An empty type means no file system was reported. Any type outside the container list counts as a
// file system, so a new container type has to be added there, or it will be offered for mounting
// and named as a volume.
bool holdsFileSystem(const CatalogVolume& volume) {
    if (volume.fileSystemType.empty()) return false;
    return std::find(kContainerTypes.begin(), kContainerTypes.end(), volume.fileSystemType) == kContainerTypes.end();
}

// Fills the four arrays in one pass. AllDisks has each disk directly followed by its partitions,
// WholeDisks the disks alone, and VolumesFromDisks only the names of mounted volumes.
PlistDictionary diskListDocument(const LinuxDiskCatalog& catalog) {
    PlistArray allDisks;
    PlistArray allDisksAndPartitions;
    PlistArray volumesFromDisks;
    PlistArray wholeDisks;
    for (const auto& disk : catalog.disks) {
        allDisks.emplace_back(disk.identifier);
        wholeDisks.emplace_back(disk.identifier);
        allDisksAndPartitions.emplace_back(diskListEntry(disk));
        if (disk.whole.mountPoint) volumesFromDisks.emplace_back(nameOfMounted(disk.whole));
        for (const auto& part : disk.partitions) {
            allDisks.emplace_back(part.identifier);
            if (part.mountPoint) volumesFromDisks.emplace_back(nameOfMounted(part));
        }
    }
    PlistDictionary document;
    document.entries["AllDisks"] = std::move(allDisks);
    document.entries["AllDisksAndPartitions"] = std::move(allDisksAndPartitions);
    document.entries["VolumesFromDisks"] = std::move(volumesFromDisks);
    document.entries["WholeDisks"] = std::move(wholeDisks);
    return document;
}

// `volume` must belong to `disk`: hardware facts such as bus, block size and writability come from
// the disk, while size, names and mount state come from the volume.
PlistDictionary diskInfoDocument(const CatalogDisk& disk, const CatalogVolume& volume,
                                 const std::optional<std::string>& smartStatus) {
    const bool whole = volume.partitionNumber == 0;
    PlistDictionary info;
    auto& e = info.entries;
    e["BusProtocol"] = busProtocolName(disk.transport);
    e["Content"] = contentOf(disk, volume);
    // As the listing says it: what a probe has not seen is not reported as empty.
    addContentState(info, whole ? disk.contentState : volume.contentState);
    e["DeviceBlockSize"] = static_cast<std::int64_t>(disk.blockSize);
    e["DeviceIdentifier"] = volume.identifier;
    // The node is formed from the alias, not from the kernel's device name, which appears in the
    // alias table.
    e["DeviceNode"] = "/dev/" + volume.identifier;
    e["Ejectable"] = disk.isEjectable();
    if (holdsFileSystem(volume)) {
        const auto names = fileSystemNames(volume.fileSystemType, volume.fileSystemVersion);
        e["FilesystemName"] = names.name;
        e["FilesystemType"] = names.type;
        if (!volume.uuid.empty()) e["VolumeUUID"] = upperCased(volume.uuid);
    }
    e["FreeSpace"] = freeBytesOf(volume);
    e["IORegistryEntryName"] = disk.model;
    e["Internal"] = disk.internal;
    // A partition gives its own partition label, possibly empty, and not the disk's media name.
    e["MediaName"] = whole ? disk.mediaName() : volume.partitionLabel;
    e["MediaType"] = "Generic";
    // Here an unmounted volume has an empty string, while the listing leaves the key out.
    e["MountPoint"] = volume.mountPoint.value_or("");
    e["ParentWholeDisk"] = disk.identifier;
    e["Removable"] = disk.removableMedia;
    e["RemovableMedia"] = disk.removableMedia;
    e["RemovableMediaOrExternalDevice"] = !disk.internal;
    e["SMARTStatus"] = smartStatus.value_or("Not Supported");
    e["Size"] = asInt64(volume.sizeBytes);
    e["SolidState"] = !disk.rotational;
    e["TotalSize"] = asInt64(volume.sizeBytes);
    e["VirtualOrPhysical"] = disk.isDiskImage() ? "Virtual" : "Physical";
    e["VolumeFreeSpace"] = freeBytesOf(volume);
    e["VolumeName"] = volume.label;
    e["WholeDisk"] = whole;
    // These two speak of the medium and WritableVolume of the mount: an unmounted volume on a
    // writable disk is true here and false there.
    e["Writable"] = !disk.readOnly;
    e["WritableMedia"] = !disk.readOnly;
    e["WritableVolume"] = isWritableVolume(volume);
    if (!whole && !volume.partitionUuid.empty()) e["DiskUUID"] = upperCased(volume.partitionUuid);
    return info;
}

// The key is present with an empty array, so a reader that looks for Containers finds none instead
// of a document without the key.
PlistDictionary apfsListDocument() {
    PlistDictionary document;
    document.entries["Containers"] = PlistArray{};
    return document;
}

// The widths are minimums: a longer text is not cut but pushes the later columns to the right.
// Only the mount point is cleaned of control characters here.
std::string aliasTableLine(std::string_view alias, std::string_view device, std::string_view description,
                           std::string_view mountPoint) {
    // A mount point's folder name is outside text as well.
    auto line = fmt::format("{:<11} {:<17} {:<44} {}", alias, device, description,
                            withControlCharactersReplaced(mountPoint));
    while (line.ends_with(' ')) line.pop_back();
    return line + "\n";
}

// Filled in during static initialization, so initializers of globals in other source files must
// not read it: their order relative to this one is not fixed.
const std::string kAliasTableHeader = aliasTableLine("ALIAS", "DEVICE", "DESCRIPTION", "MOUNT POINT");

// The alias table decides the order of disks, and the catalog supplies the partitions and all text
// shown.
std::string aliasTableText(const LinuxDiskCatalog& catalog, const DiskAliasTable& aliases) {
    std::string out = kAliasTableHeader;
    const auto line = [&](const CatalogDisk& disk, const CatalogVolume& volume) {
        out += aliasTableLine(volume.identifier, volume.placeText(disk.kernelName), describe(disk, volume),
                              volume.mountPoint.value_or(""));
    };
    for (const auto& aliased : aliases.disks) {
        // A disk of the table the catalog does not hold (gone since the table was made) is not listed.
        const auto match = catalog.find(aliased.alias, aliases);
        if (!match) continue;
        line(*match->disk, match->disk->whole);
        for (const auto& part : match->disk->partitions) line(*match->disk, part);
    }
    return out;
}

}  // namespace host
