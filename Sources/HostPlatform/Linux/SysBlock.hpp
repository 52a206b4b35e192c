#pragma once
// The block devices of a Linux machine as sysfs shows them under /sys/block: whole devices with
// their partitions, the attributes the host layer describes disks with, and how each is attached.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/HostBackend.hpp"

namespace host {

// How a block device reaches the machine, read from its place in the sysfs device tree.
enum class BlockTransport { unknown, sata, nvme, usb, virtio, mmc, scsi, xen, loop };

struct BlockPartition {
    std::string kernelName;    // sdb3, nvme0n1p2, mmcblk0p1
    std::string deviceNumber;  // "major:minor"
    int number = 0;            // the kernel's partition number
    std::uint64_t startBytes = 0;
    std::uint64_t sizeBytes = 0;
    bool readOnly = false;
};

struct BlockDevice {
    std::string kernelName;    // sdb, nvme0n1, dm-0, loop0
    std::string deviceNumber;  // "major:minor"
    std::string devicePath;    // where sysfs places it, below the root ("/sys/devices/pci0000:00/…/block/sdb")
    BlockTransport transport = BlockTransport::unknown;
    std::uint64_t sizeBytes = 0;
    std::uint32_t logicalBlockSize = 512;
    std::uint32_t physicalBlockSize = 512;
    bool removable = false;   // the medium can be taken out of the drive (card readers, optical drives)
    bool readOnly = false;
    bool rotational = false;
    bool hidden = false;      // NVMe multipath paths that only the kernel uses
    std::optional<std::uint64_t> diskSequence;  // the kernel's per-boot sequence number ("diskseq")
    std::string model;
    std::string vendor;       // the maker's name; empty where the device gives only a number (PCI ids)
    std::string serial;
    std::string firmware;
    std::string wwn;          // world-wide name or the kernel's wwid text
    std::string backingFile;  // loop devices: the attached file, empty when none
    std::string mapperName;   // device-mapper devices: the name under /dev/mapper
    std::vector<std::string> slaves;  // kernel names of the devices this one is built on (dm, md)
    std::vector<BlockPartition> partitions;  // by partition number
    // A disk image that a scan of what names it read no further: its number, its file and its attach alone.
    bool namedOnly = false;

    const BlockPartition* partition(int number) const;
};

// What a scan reads of the disk images (loop devices with a file attached): everything, as of any disk, or
// only what names one among the aliases, for a program that shows drives alone and shows nothing of them.
enum class ImageReading { everything, namesOnly };

// One attach of a disk: its kernel name and the kernel's sequence number of the attach (none on kernels without
// them). A detached loop device's name and number come round again for a later attach; the pair does not.
struct DiskAttach {
    std::string kernelName;
    std::optional<std::uint64_t> diskSequence;

    static DiskAttach of(const BlockDevice& disk) { return {disk.kernelName, disk.diskSequence}; }
    bool isAttachOf(const BlockDevice& disk) const {
        return disk.kernelName == kernelName && disk.diskSequence == diskSequence;
    }
};

struct BlockDeviceScan {
    std::vector<BlockDevice> devices;  // every entry of /sys/block (dm, md, zram included), by kernel name
    // Entries the scan left unread (the disk images a command about another disk leaves out): not gone, unknown.
    std::set<std::string> unread;

    const BlockDevice* device(std::string_view kernelName) const;
    // The whole device a partition belongs to, or the device itself for a whole device's name.
    const BlockDevice* wholeDeviceOf(std::string_view kernelName) const;
    // Whole device or partition with this "major:minor" number; the kernel name of the match.
    std::optional<std::string> kernelNameForNumber(std::string_view deviceNumber) const;
};

BlockDeviceScan scanSysBlock(const LinuxRoot& root, ImageReading images = ImageReading::everything);
// Every device that is no loop device, and the loop device `image` alone of them, each read in full.
BlockDeviceScan scanSysBlockWithOneImage(const LinuxRoot& root, std::string_view image);
// One entry of /sys/block, read as a scan reads it; none when there is no such device.
std::optional<BlockDevice> readBlockDevice(const LinuxRoot& root, std::string_view kernelName,
                                           ImageReading images = ImageReading::everything);

// The whole device with the "major:minor" number `deviceNumber` (the disk of a partition's number) and the devices
// it is built on, down to the disks, read alone as a scan reads them; empty when sysfs knows no such number.
BlockDeviceScan scanDevicesUnder(const LinuxRoot& root, std::string_view deviceNumber);

// Kernel names of the disks that get an alias: sd*, vd*, hd*, xvd* (letters), nvme<n>n<m>, mmcblk<n>, loop<n>.
bool isDiskKernelName(std::string_view name);

// Disks that get an alias: sd*, nvme*n*, vd*, hd*, xvd*, mmcblk* and loop devices with a backing file.
// Device-mapper, md, ram, zram, optical and hidden multipath devices are left out.
bool isAliasedDisk(const BlockDevice& device);

// Built into the machine, as opposed to attached over USB, a card slot, or a disk image.
bool isInternalDisk(const BlockDevice& device);

// The kernel name of a disk's partition number: sdb + 3 → sdb3, nvme0n1 + 2 → nvme0n1p2.
std::string partitionKernelName(std::string_view diskKernelName, int number);

// The inverse: "nvme0n1p2" → {"nvme0n1", 2}, "sdb3" → {"sdb", 3}; none for a name that is not a
// partition name. Used for devices that are no longer present, whose partitions sysfs cannot list.
std::optional<std::pair<std::string, int>> splitPartitionKernelName(std::string_view kernelName);

}  // namespace host
