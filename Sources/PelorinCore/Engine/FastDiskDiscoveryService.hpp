#pragma once
// Every physical disk with its partitions and volumes, from one disk-utility run for the disk list
// and in-process DiskArbitration descriptions for everything else; this keeps a drive refresh
// fast. Without a DiskArbitration session the slower discovery that describes every disk and
// partition through the disk utility does the whole job. Nothing is cached between calls.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FerrowCore/Engine/DiskUtilityTool.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace pelorin {

class FastDiskDiscoveryService {
public:
    using SessionFactory = std::function<std::unique_ptr<host::DiskArbitration>()>;

    // The host's disk utility, DiskArbitration sessions and volume values.
    FastDiskDiscoveryService();
    FastDiskDiscoveryService(std::shared_ptr<const ferrow::DiskUtilityTool> diskUtility, SessionFactory sessions,
                             std::shared_ptr<host::VolumeInfoSource> volumes);

    // External physical disks, then other disks that are not images, then images; within each,
    // disks that are not internal first, then by natural identifier order. Never fails: problems
    // shrink the list.
    std::vector<ferrow::PhysicalDiskInfo> scanAllDisks() const;

    // Reading a protected folder of the home needs Full Disk Access where the system has such a
    // permission; this one has none, so the answer is always yes.
    static bool hasFullDiskAccess();

    // The records of one description. A mounted volume takes its capacity, free space and
    // read-only state from `volumes` when it knows the mount point.
    static ferrow::DiskVolumeInfo buildVolumeInfo(const std::string& bsdName, const std::string& fallbackWholeDisk,
                                                  const host::DiskDescription& desc, host::VolumeInfoSource& volumes);
    static ferrow::PhysicalDiskInfo buildPhysicalDiskInfo(const std::string& bsdName, const host::DiskDescription& desc,
                                                          const host::PlistDictionary* listEntry,
                                                          std::vector<ferrow::DiskVolumeInfo> volumes);

private:
    std::shared_ptr<const ferrow::DiskUtilityTool> diskUtility_;
    SessionFactory sessions_;
    std::shared_ptr<host::VolumeInfoSource> volumes_;
};

}  // namespace pelorin
