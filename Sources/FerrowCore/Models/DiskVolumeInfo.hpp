#pragma once
// One partition or APFS volume of a disk.

#include <cstdint>
#include <optional>
#include <string>

#include "FerrowCore/Models/DiskBusProtocol.hpp"
#include "FerrowCore/Models/DiskFileSystemKind.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

struct DiskVolumeInfo {
    std::string id;
    std::string wholeDiskID;
    std::string name;
    std::optional<std::string> mountPoint;
    std::string fileSystemRaw;
    DiskFileSystemKind fileSystem = DiskFileSystemKind::unknown;
    std::int64_t totalBytes = 0;
    std::int64_t freeBytes = 0;
    bool isMounted = false;
    bool isReadOnly = false;
    bool isInternal = false;
    bool isRemovable = false;
    bool isEjectable = false;
    bool isDiskImage = false;
    bool isBootVolume = false;
    DiskBusProtocol busProtocol = DiskBusProtocol::unknown;
    std::optional<std::string> uuid;
    std::string deviceModel;

    DiskVolumeInfo() = default;
    // Negative sizes are stored as 0; a decoded record keeps what it read.
    DiskVolumeInfo(std::string id, std::string wholeDiskID, std::string name, std::optional<std::string> mountPoint,
                   std::string fileSystemRaw, DiskFileSystemKind fileSystem, std::int64_t totalBytes,
                   std::int64_t freeBytes, bool isMounted, bool isReadOnly, bool isInternal, bool isRemovable,
                   bool isEjectable, bool isDiskImage, bool isBootVolume, DiskBusProtocol busProtocol,
                   std::optional<std::string> uuid, std::string deviceModel);

    // Never negative, even when a tool reports more free space than capacity.
    std::int64_t usedBytes() const;
    // In 0…1; 0 for a volume without capacity.
    double usedFraction() const;
    bool isExternal() const { return !isDiskImage && !isInternal; }
    bool isNTFSReadOnly() const { return isReadOnly && fileSystem == DiskFileSystemKind::ntfs; }
    bool canSafelyEject() const;

    bool operator==(const DiskVolumeInfo&) const = default;
};

void toJson(host::Json& out, const DiskVolumeInfo& value);
void fromJson(const host::Json& in, DiskVolumeInfo& value);

}  // namespace ferrow
