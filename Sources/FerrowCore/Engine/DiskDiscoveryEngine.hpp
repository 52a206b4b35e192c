#pragma once
// Every disk of the machine with its partitions and APFS volumes, as the disk utility describes
// them in property lists; plus ejecting, mounting and unmounting through the same tool.
//
// The parsing half is pure (bytes or parsed documents in, records out) and is shared with the
// faster discovery that reads descriptions elsewhere. The running half blocks its caller for one
// tool run per disk and per partition, so callers keep it off the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FerrowCore/Engine/DiskUtilityTool.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace ferrow {

class DiskDiscoveryEngine {
public:
    struct EjectFailure {
        std::string id;
        std::string reason;
        bool operator==(const EjectFailure&) const = default;
    };
    struct EjectAllResult {
        std::vector<std::string> ejected;
        std::vector<EjectFailure> failed;
    };

    DiskDiscoveryEngine();
    explicit DiskDiscoveryEngine(std::shared_ptr<const DiskUtilityTool> tool);

    // Externally attached physical disks first, then other non-internal disks, then internal
    // ones; by natural identifier order within each. Never fails: problems shrink the list.
    std::vector<PhysicalDiskInfo> scanAllDisks() const;

    // From the list document (`diskutil list -plist`). Bad input gives an empty list. The forms
    // taking a parsed document let a caller parse the list once for many disks.
    static std::vector<std::string> parseWholeDiskIdentifiers(const std::vector<std::uint8_t>& listPlist);
    static std::vector<std::string> parseWholeDiskIdentifiers(const host::PlistValue& listDocument);
    // The partitions worth describing, then the APFS volumes worth describing: unmounted system
    // partitions and unmounted helper volumes of an APFS container are left out.
    static std::vector<std::string> parsePartitionIdentifiers(const std::vector<std::uint8_t>& listPlist,
                                                              std::string_view wholeDisk);
    static std::vector<std::string> parsePartitionIdentifiers(const host::PlistValue& listDocument,
                                                              std::string_view wholeDisk);

    // From one description (`diskutil info -plist <id>`); nothing without a device identifier.
    static std::optional<DiskVolumeInfo> buildVolumeInfo(const host::PlistDictionary& description,
                                                         const std::string& fallbackWholeDisk);
    static std::optional<PhysicalDiskInfo> buildPhysicalDiskInfo(const host::PlistDictionary& description,
                                                                 std::vector<DiskVolumeInfo> volumes);

    // The bare identifier ("disk4s1") of an identifier or device path, or nothing when what is
    // left is not a disk identifier. Every disk operation applies it first.
    static std::optional<std::string> sanitizeDiskIdentifier(std::string_view identifier);

    // Each returns the tool's trimmed output. Throws DiskOperationError (invalidDiskIdentifier
    // before anything runs; ejectFailed or mountFailed with the tool's own words) or, when the
    // tool cannot be started, the runner's error.
    std::string eject(std::string_view identifier) const;
    std::string unmount(std::string_view identifier, bool wholeDisk) const;
    std::string mount(std::string_view identifier) const;
    // Ejects the externally attached physical disks among `disks`, going on after a failure.
    EjectAllResult ejectAllExternal(const std::vector<PhysicalDiskInfo>& disks) const;

private:
    std::optional<host::PlistDictionary> describe(const std::string& identifier) const;

    std::shared_ptr<const DiskUtilityTool> tool_;
};

}  // namespace ferrow
