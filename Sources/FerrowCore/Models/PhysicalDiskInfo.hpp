#pragma once
// One physical or virtual whole disk with the volumes discovery kept for it: the record every
// drive screen, report and stored history names a disk by.

#include <cstdint>
#include <string>
#include <vector>

#include "FerrowCore/Models/DiskBusProtocol.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

struct PhysicalDiskInfo {
    std::string id;
    std::string mediaName;
    std::string deviceModel;
    std::int64_t sizeBytes = 0;
    bool isInternal = false;
    bool isRemovable = false;
    bool isEjectable = false;
    bool isDiskImage = false;
    bool isVirtualAPFSContainer = false;
    bool containsBootVolume = false;
    DiskBusProtocol busProtocol = DiskBusProtocol::unknown;
    std::string partitionScheme;
    std::string smartStatusText;
    std::vector<DiskVolumeInfo> volumes;

    PhysicalDiskInfo() = default;
    // A negative size is stored as 0; a decoded record keeps what it read.
    PhysicalDiskInfo(std::string id, std::string mediaName, std::string deviceModel, std::int64_t sizeBytes,
                     bool isInternal, bool isRemovable, bool isEjectable, bool isDiskImage,
                     bool isVirtualAPFSContainer, bool containsBootVolume, DiskBusProtocol busProtocol,
                     std::string partitionScheme, std::string smartStatusText, std::vector<DiskVolumeInfo> volumes);

    // The trimmed media name, else the device model as reported, else the identifier.
    std::string displayTitle() const;
    std::string rawDevicePath() const { return "/dev/r" + id; }
    std::string blockDevicePath() const { return "/dev/" + id; }
    bool isExternalPhysical() const {
        return !isInternal && !isDiskImage && !isVirtualAPFSContainer && !containsBootVolume;
    }

    bool operator==(const PhysicalDiskInfo&) const = default;
};

void toJson(host::Json& out, const PhysicalDiskInfo& value);
void fromJson(const host::Json& in, PhysicalDiskInfo& value);

}  // namespace ferrow
