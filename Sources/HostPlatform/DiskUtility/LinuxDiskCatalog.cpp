/*
 * Merges the block device scan, the alias table, lsblk's report and the mount table into one
 * catalog, then answers lookups in it. Building starts from the aliases that are present, finds
 * each one's scanned device, and fills the whole disk and each of its partitions through the same
 * helper. Where the scan lists no partitions, the ones lsblk reports for that disk are added
 * instead. A lookup takes an identifier, another name the alias table knows, or a mount point, and
 * returns pointers into the catalog, so the catalog must outlive the match and its lists must not
 * change meanwhile.
 */
#include "HostPlatform/DiskUtility/LinuxDiskCatalog.hpp"

#include <algorithm>
#include <filesystem>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Linux/BootDisk.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace host {
namespace {

// A name for disks whose hardware reports none.
std::string fallbackModel(const BlockDevice& device) {
    // Reached only when neither lsblk nor the scan gave a model. A loop device backed by
    // "/srv/images/card.img" is called "card.img".
    switch (device.transport) {
        case BlockTransport::loop:
            return std::filesystem::path(device.backingFile).filename().string();
        case BlockTransport::virtio:
            return "VirtIO Disk";
        case BlockTransport::xen:
            return "Xen Virtual Disk";
        case BlockTransport::mmc:
            return "SD Card";
        default:
            return "Disk";
    }
}

// A mount of the volume: by its device number, or by its node named as the source.
bool isMountOf(const MountEntry& entry, const std::string& deviceNumber, const std::string& kernelName) {
    // The source is compared whole, so "/dev/sda1" is not taken for a mount of sda10.
    return entry.deviceNumber == deviceNumber || entry.source == "/dev/" + kernelName;
}

// The result points into `mounts` and is null when the volume is not mounted.
const MountEntry* mountOf(const std::vector<MountEntry>& mounts, const std::string& deviceNumber,
                          const std::string& kernelName) {
    const MountEntry* first = nullptr;
    for (const auto& entry : mounts) {
        if (!isMountOf(entry, deviceNumber, kernelName)) continue;
        if (entry.root == "/") return &entry;  // the whole file system, not a bind mount of a folder in it
        // Kept only as the fallback for a volume mounted solely through folders in it; a later
        // entry with root "/" still wins.
        if (first == nullptr) first = &entry;
    }
    return first;
}

// Serves whole disks (partition number 0), kernel partitions and partitions known from lsblk
// alone. Without an lsblk entry the label, UUID and partition fields keep their defaults, and the
// mount can still supply the file system type.
CatalogVolume volumeFacts(std::string identifier, const std::string& kernelName, const std::string& deviceNumber,
                          int partitionNumber, std::uint64_t sizeBytes, const LsblkDevice* lsblk,
                          const std::vector<MountEntry>& mounts, const FileSystemSpaceProbe& probeSpace) {
    CatalogVolume volume;
    volume.identifier = std::move(identifier);
    volume.kernelName = kernelName;
    volume.partitionNumber = partitionNumber;
    volume.sizeBytes = sizeBytes;
    if (lsblk != nullptr) {
        volume.fileSystemType = lsblk->fileSystemType;
        volume.fileSystemVersion = lsblk->fileSystemVersion;
        // Labels are free text stored on the medium, so control characters are replaced before
        // anything displays them.
        volume.label = withControlCharactersReplaced(lsblk->label);
        volume.uuid = lsblk->uuid;
        volume.partitionType = lsblk->partitionType;
        volume.partitionTypeName = lsblk->partitionTypeName;
        volume.partitionLabel = withControlCharactersReplaced(lsblk->partitionLabel);
        volume.partitionUuid = lsblk->partitionUuid;
    }
    if (const auto* mount = mountOf(mounts, deviceNumber, kernelName)) {
        volume.mountPoint = mount->mountPoint;
        volume.mountedReadOnly = mount->isReadOnly();
        if (probeSpace) volume.space = probeSpace(mount->mountPoint);
        // The probed type takes precedence; the mount table's fills in only when lsblk gave none.
        if (volume.fileSystemType.empty()) volume.fileSystemType = mount->fileSystemType;
    }
    // Every mount counts here, bind mounts included: any one of them with a read-write superblock is enough.
    volume.mountedReadWrite = std::ranges::any_of(mounts, [&](const MountEntry& entry) {
        // This asks about the superblock, while `mountedReadOnly` describes the one chosen mount,
        // so the two are not opposites: a read-only mount of a writable file system can set both.
        return isMountOf(entry, deviceNumber, kernelName) && !entry.isFileSystemReadOnly();
    });
    return volume;
}

// The partitions of a table the kernel made none of, as probed from the disk, by number.
std::vector<const LsblkDevice*> tablePartitionsOf(const LsblkReport& report, const std::string& diskKernelName) {
    // These pointers lead into `report`, which must stay unchanged while they are used.
    std::vector<const LsblkDevice*> parts;
    for (const auto& device : report.devices) {
        const auto split = splitPartitionKernelName(device.kernelName);
        // The disk's part of the name must match exactly, so sda does not collect the partitions
        // of sdaa.
        if (device.type == "part" && device.partitionNumber > 0 && split && split->first == diskKernelName) {
            parts.push_back(&device);
        }
    }
    std::sort(parts.begin(), parts.end(),
              [](const LsblkDevice* a, const LsblkDevice* b) { return a->partitionNumber < b->partitionNumber; });
    return parts;
}

// The size test keeps the root itself: "/mnt/usb//" becomes "/mnt/usb", and "///" becomes "/".
std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return std::string(path);
}

DiskContentState contentStateOf(const std::optional<LsblkReport>& lsblk, const std::string& kernelName) {
    // A missing report and a disk it does not list both count as known; only an explicit entry
    // says otherwise.
    if (!lsblk) return DiskContentState::known;
    const auto unknown = lsblk->unknownContent.find(kernelName);
    return unknown != lsblk->unknownContent.end() ? unknown->second : DiskContentState::known;
}

}  // namespace

std::string CatalogVolume::placeText(const std::string& diskKernelName) const {
    // A partition without a node is named by its disk and first byte, such as "/dev/sdb@1048576".
    return hasOwnNode ? devicePath() : "/dev/" + diskKernelName + "@" + std::to_string(startBytes);
}

std::string CatalogDisk::mediaName() const { return model + " (" + kernelName + ")"; }

std::optional<CatalogMatch> LinuxDiskCatalog::find(std::string_view target, const DiskAliasTable& aliases) const {
    std::string identifier(withoutDevicePrefix(target));
    if (!matchesDiskIdentifierPattern(identifier)) {
        // The alias table gets the target as it was typed, prefix included.
        if (const auto alias = aliases.aliasOf(target)) {
            identifier = *alias;
        } else if (target.starts_with('/')) {
            // Only the mount point recorded for each volume is compared, and exactly: a folder
            // inside a mount, or a second mount of the same volume, finds nothing.
            const auto mountPoint = withoutTrailingSlashes(target);
            for (const auto& disk : disks) {
                if (disk.whole.mountPoint == mountPoint) return CatalogMatch{&disk, &disk.whole};
                for (const auto& part : disk.partitions) {
                    if (part.mountPoint == mountPoint) return CatalogMatch{&disk, &part};
                }
            }
            return std::nullopt;
        }
    }
    for (const auto& disk : disks) {
        if (disk.identifier == identifier) return CatalogMatch{&disk, &disk.whole};
        for (const auto& part : disk.partitions) {
            if (part.identifier == identifier) return CatalogMatch{&disk, &part};
        }
    }
    return std::nullopt;
}

LinuxDiskCatalog buildLinuxDiskCatalog(const BlockDeviceScan& scan, const DiskAliasTable& aliases,
                                       const std::optional<LsblkReport>& lsblk, const std::vector<MountEntry>& mounts,
                                       const FileSystemSpaceProbe& probeSpace) {
    const auto lsblkDevice = [&](const std::string& name) { return lsblk ? lsblk->find(name) : nullptr; };
    LinuxDiskCatalog catalog;
    const auto bootDisks = findBootDisks(scan, mounts);
    for (const auto& aliased : aliases.disks) {
        if (!aliased.present) continue;
        const auto* device = scan.device(aliased.kernelName);
        // An image a scan read only the names of is shown nowhere: no listing, description or registry entry.
        if (device == nullptr || device->namedOnly) continue;
        const auto* facts = lsblkDevice(device->kernelName);

        CatalogDisk disk;
        disk.identifier = aliased.alias;
        disk.kernelName = device->kernelName;
        disk.transport = device->transport;
        disk.model = trimmedText(facts != nullptr ? facts->model : "");
        if (disk.model.empty()) disk.model = device->model;
        // The file name of a backing file can end up here, so control characters are replaced
        // after the last fallback, whichever source supplied the model.
        if (disk.model.empty()) disk.model = fallbackModel(*device);
        disk.model = withControlCharactersReplaced(disk.model);
        disk.serial = trimmedText(facts != nullptr ? facts->serial : "");
        if (disk.serial.empty()) disk.serial = device->serial;
        disk.partitionTableType = facts != nullptr ? facts->partitionTableType : "";
        disk.blockSize = device->logicalBlockSize;
        disk.internal = isInternalDisk(*device);
        disk.removableMedia = device->removable;
        disk.readOnly = device->readOnly;
        disk.rotational = device->rotational;
        disk.holdsRunningSystem = std::find(bootDisks.begin(), bootDisks.end(), device->kernelName) != bootDisks.end();
        disk.contentState = contentStateOf(lsblk, device->kernelName);
        disk.whole = volumeFacts(aliased.alias, device->kernelName, device->deviceNumber, 0, device->sizeBytes, facts,
                                 mounts, probeSpace);
        for (const auto& part : aliased.partitions) {
            const auto* scanned = device->partition(part.number);
            // A partition the scan does not hold is still listed, with size 0 and its default
            // start.
            disk.partitions.push_back(volumeFacts(part.alias, part.kernelName, part.deviceNumber, part.number,
                                                  scanned != nullptr ? scanned->sizeBytes : 0,
                                                  lsblkDevice(part.kernelName), mounts, probeSpace));
            if (scanned != nullptr) disk.partitions.back().startBytes = scanned->startBytes;
        }
        if (device->partitions.empty() && lsblk) {
            for (const auto* part : tablePartitionsOf(*lsblk, device->kernelName)) {
                // The identifier follows from the disk's alias and the number: "disk2" and
                // partition 1 give "disk2s1". With no device node there is nothing to mount, so
                // the device number, mounts and space probe are left empty.
                auto volume = volumeFacts(aliased.alias + "s" + std::to_string(part->partitionNumber), part->kernelName,
                                          "", part->partitionNumber, part->sizeBytes, part, {}, {});
                volume.startBytes = part->startBytes;
                volume.hasOwnNode = false;
                disk.partitions.push_back(std::move(volume));
            }
        }
        // Runs after both loops so that partitions from either source get their state.
        for (auto& part : disk.partitions) part.contentState = contentStateOf(lsblk, part.kernelName);
        catalog.disks.push_back(std::move(disk));
    }
    return catalog;
}

}  // namespace host
