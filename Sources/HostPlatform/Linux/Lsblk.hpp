#pragma once
// What `lsblk -J -b -O` reports: the file-system and partition-table facts that udev probed, which sysfs
// does not have (types, labels, UUIDs, partition types).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/Linux/DiskContentState.hpp"

namespace host {

struct LsblkDevice {
    std::string kernelName;  // "kname"
    std::string type;        // "disk", "part", "loop", "lvm", "crypt", "rom"
    std::string fileSystemType;     // "fstype": "ext4", "vfat", "crypto_LUKS"
    std::string fileSystemVersion;  // "fsver": "1.0", "FAT32"
    std::string label;
    std::string uuid;
    std::string partitionType;      // "parttype": a GPT type GUID (lower case) or an MBR code ("0x83")
    std::string partitionTypeName;  // "parttypename": "EFI System", "Linux filesystem"
    std::string partitionLabel;
    std::string partitionUuid;
    std::string partitionTableType;  // "pttype": "gpt", "dos"
    std::string model;
    std::string serial;
    std::uint64_t sizeBytes = 0;
    int partitionNumber = 0;       // "partn"; 0 for a whole disk
    std::uint64_t startBytes = 0;  // where a partition begins on its disk

    bool operator==(const LsblkDevice&) const = default;
};

struct LsblkReport {
    std::vector<LsblkDevice> devices;  // the tree flattened; a device under several parents is listed once
    // Whole disks whose content is not known, by kernel name: a probe of them runs, or read nothing.
    std::map<std::string, DiskContentState> unknownContent;

    const LsblkDevice* find(std::string_view kernelName) const;
    LsblkDevice* find(std::string_view kernelName);
};

// None when the text is not lsblk's JSON. Fields lsblk leaves null read as empty; sizes written as text
// (older lsblk versions) are read too.
std::optional<LsblkReport> parseLsblk(std::string_view json);

}  // namespace host
