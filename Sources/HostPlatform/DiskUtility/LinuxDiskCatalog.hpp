#pragma once
// Everything the stand-in disk utility knows about the disks of a Linux machine, joined from sysfs,
// lsblk, the mount table and statvfs under the disks' aliases. The names a disk's owner chose (labels,
// an image file's name as the model) are kept with their control characters shown as U+FFFD: every
// listing, description and check prints them, and none of them may move a terminal's cursor or forge
// a line of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/Linux/DiskContentState.hpp"
#include "HostPlatform/Linux/FileSystemSpace.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// A whole disk or one partition, as a place that may hold a file system.
struct CatalogVolume {
    std::string identifier;  // disk1, disk1s2
    std::string kernelName;  // sda, sda2
    int partitionNumber = 0;  // 0 for the whole disk
    std::uint64_t startBytes = 0;  // where a partition begins on its disk
    std::uint64_t sizeBytes = 0;
    // False for a partition read from the disk's table that the kernel made no device of (an image
    // attached without partition scanning): it is listed and described, but has no node to open or mount.
    bool hasOwnNode = true;
    std::string fileSystemType;  // as lsblk names it: "ext4", "vfat"
    std::string fileSystemVersion;
    std::string label;
    std::string uuid;
    std::string partitionType;
    std::string partitionTypeName;
    std::string partitionLabel;
    std::string partitionUuid;
    std::optional<std::string> mountPoint;
    bool mountedReadOnly = false;  // of the mount at `mountPoint`
    // Whether the kernel may be writing its file system now: any of its mounts has a read-write superblock.
    bool mountedReadWrite = false;
    std::optional<FileSystemSpace> space;  // of the mounted file system
    // Whether a partition's content was read: one a probe stopped before shows no file system yet.
    DiskContentState contentState = DiskContentState::known;

    std::string devicePath() const { return "/dev/" + kernelName; }
    // Where a person finds the volume: its own node, or the disk's node and the offset into it.
    std::string placeText(const std::string& diskKernelName) const;
};

struct CatalogDisk {
    std::string identifier;  // disk1
    std::string kernelName;  // sda
    BlockTransport transport = BlockTransport::unknown;
    std::string model;
    std::string serial;  // udev's, complete where sysfs truncates or lacks it
    std::string partitionTableType;  // "gpt", "dos", empty
    std::uint32_t blockSize = 512;
    bool internal = false;
    bool removableMedia = false;
    bool readOnly = false;
    bool rotational = false;
    // The disk holds "/", alone or as one member of the device-mapper or md stack under it.
    bool holdsRunningSystem = false;
    // Whether its content was read: a disk being probed, or whose probe read nothing, shows none; one whose
    // probe saw part of it shows that part.
    DiskContentState contentState = DiskContentState::known;
    CatalogVolume whole;  // the disk itself (holds a file system when there is no partition table)
    std::vector<CatalogVolume> partitions;

    bool isDiskImage() const { return transport == BlockTransport::loop; }
    bool isEjectable() const { return !internal; }
    // "<model> (<kernel name>)", so the user sees which node an alias stands for.
    std::string mediaName() const;
};

struct CatalogMatch {
    const CatalogDisk* disk = nullptr;
    const CatalogVolume* volume = nullptr;  // the disk's own `whole` for a whole-disk identifier
};

struct LinuxDiskCatalog {
    // Present disks in alias order; a disk image of which the scan read only what names it is left out.
    std::vector<CatalogDisk> disks;

    // A target as users and the system give it: an alias in any /dev form, a kernel name or its /dev
    // path, or the mount point of a volume. None for anything else.
    std::optional<CatalogMatch> find(std::string_view target, const DiskAliasTable& aliases) const;
};

LinuxDiskCatalog buildLinuxDiskCatalog(const BlockDeviceScan& scan, const DiskAliasTable& aliases,
                                       const std::optional<LsblkReport>& lsblk, const std::vector<MountEntry>& mounts,
                                       const FileSystemSpaceProbe& probeSpace);

}  // namespace host
