/*
 * Turns what is known of a Linux machine's disks into descriptions, one key at a time.
 * diskCatalogOf builds the catalog from a look and hands back the scan and alias table it used;
 * describeCatalogDisk then searches that catalog for an alias and takes the vendor from the scan
 * that came with it. describeImageByName goes without the catalog, using the look's aliases and
 * scan alone, and so fills in only a few keys.
 */
#include "HostPlatform/Arbitration/LinuxDiskDescriptions.hpp"

#include <algorithm>
#include <cctype>

#include "HostPlatform/DiskUtility/DiskContentNames.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Linux/TransportNames.hpp"

namespace host {

namespace {

namespace key = DiskDescriptionKey;

// The lambda takes unsigned char because std::toupper is undefined for the negative values a plain
// char may hold.
std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

void addVolumeKeys(DiskDescription& description, const CatalogVolume& volume) {
    // Without a file system type no volume key is set at all, not even a label or UUID that is
    // known.
    if (volume.fileSystemType.empty()) return;
    const auto names = fileSystemNames(volume.fileSystemType, volume.fileSystemVersion);
    description[key::volumeKind] = names.type;
    description[key::volumeType] = names.name;
    description[key::volumeNetwork] = false;
    // Name, UUID and path are left out when unknown, so a reader must test for the key rather than
    // for an empty text.
    if (!volume.label.empty()) description[key::volumeName] = volume.label;
    if (!volume.uuid.empty()) description[key::volumeUUID] = upperCased(volume.uuid);
    if (volume.mountPoint) description[key::volumePath] = *volume.mountPoint;
}

}  // namespace

std::optional<DiskDescription> describeCatalogDisk(const LinuxDiskCatalog& catalog, const BlockDeviceScan& scan,
                                                   std::string_view bsdName) {
    if (!parseDiskAlias(bsdName)) return std::nullopt;
    const CatalogDisk* disk = nullptr;
    const CatalogVolume* volume = nullptr;
    for (const auto& d : catalog.disks) {
        if (d.whole.identifier == bsdName) disk = &d, volume = &d.whole;
        for (const auto& part : d.partitions) {
            if (part.identifier == bsdName) disk = &d, volume = &part;
        }
    }
    if (disk == nullptr) return std::nullopt;
    const auto* device = scan.device(disk->kernelName);
    // Told by address: `volume` points either at the disk's own `whole` entry or into its
    // partitions.
    const bool whole = volume == &disk->whole;
    const bool image = disk->isDiskImage();

    DiskDescription description{
        {key::mediaBSDName, std::string(bsdName)},
        {key::mediaWhole, whole},
        {key::mediaSize, PropValue::fromUnsigned(volume->sizeBytes)},
        {key::mediaWritable, !disk->readOnly},
        {key::mediaRemovable, disk->removableMedia},
        {key::mediaEjectable, disk->isEjectable()},
        {key::deviceProtocol, physicalInterconnectName(disk->transport)},
        {key::deviceModel, image ? std::string("Disk Image") : disk->model},
        {key::deviceInternal, disk->internal},
    };
    if (whole) {
        description[key::mediaName] = disk->mediaName();
        // A whole disk's content is the kind of its partition table, a partition's the type its
        // table entry gives.
        description[key::mediaContent] = partitionSchemeContent(disk->partitionTableType);
    } else {
        description[key::mediaName] = volume->partitionLabel;
        description[key::mediaContent] = partitionContent(volume->partitionType, volume->partitionTypeName);
    }
    // "ATA" is what the kernel reports as vendor for SATA drives in general, so it names no maker
    // and is dropped.
    if (device != nullptr && !device->vendor.empty() && device->vendor != "ATA") {
        description[key::deviceVendor] = device->vendor;
    }
    addVolumeKeys(description, *volume);
    return description;
}

std::optional<DiskDescription> describeImageByName(DiskLook& look, std::string_view bsdName) {
    const auto parsed = parseDiskAlias(bsdName);
    if (!parsed) return std::nullopt;
    // The lookup is by whole disk: for disk2s1 the partition is cut off and disk2 is asked for.
    const auto* disk = look.aliases().disk(DiskAliasName{parsed->disk, std::nullopt}.text());
    if (disk == nullptr || !disk->present) return std::nullopt;
    const auto* device = look.scan().device(disk->kernelName);
    if (device == nullptr || device->transport != BlockTransport::loop) return std::nullopt;
    const bool whole = !parsed->partition;
    DiskDescription description{
        {key::mediaBSDName, std::string(bsdName)},
        {key::mediaWhole, whole},
        {key::deviceModel, std::string("Disk Image")},
    };
    if (whole) description[key::mediaName] = std::string("Disk Image");
    return description;
}

LinuxDiskCatalog diskCatalogOf(DiskLook& look, BlockDeviceScan& scan, DiskAliasTable& aliases) {
    // The catalog is built from the caller's two objects after they are overwritten here, so all
    // three describe the same look.
    scan = look.scan();
    aliases = look.aliases();
    return buildLinuxDiskCatalog(scan, aliases, look.blockReport(), look.mounts(), {});
}

LinuxDiskCatalog currentDiskCatalog(const LinuxRoot& root, const std::filesystem::path& aliasStore,
                                    BlockDeviceScan& scan, DiskAliasTable& aliases) {
    return diskCatalogOf(*diskLookOf(root, aliasStore), scan, aliases);
}

}  // namespace host
