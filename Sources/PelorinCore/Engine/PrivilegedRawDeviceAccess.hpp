#pragma once
// Opens a disk device (or any file) read-only and uncached for sector-level reading, escalating
// through the system's authorisation helper when a plain open of a raw disk is refused. Stateless.
//
// Failures: RawDeviceAccessError, FileCarvingError (cannotOpenSource), or the tool runner's error
// when the disk utility cannot be started for an unmount.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/OpenedRawSource.hpp"

namespace pelorin::PrivilegedRawDeviceAccess {

// `bootWholeDiskIDs` are the caller's whole disks that hold the running system; "disk0" is always
// one. An external disk whose volumes are mounted is unmounted first when `allowAutoUnmountExternal`
// (closing the source with remountIfNeeded mounts it again). `shouldCancel` is asked before each
// 100 ms slice of the authorisation wait, which lasts up to 120 seconds.
std::shared_ptr<OpenedRawSource> openReadOnly(const std::string& path, const std::set<std::string>& bootWholeDiskIDs,
                                              bool allowAutoUnmountExternal,
                                              const std::function<bool()>& shouldCancel = {});

bool isProtectedBootDisk(std::string_view devicePath, const std::set<std::string>& bootWholeDiskIDs);
// /dev/diskN or /dev/rdiskN with any depth of partition suffixes (sM).
bool isRawDiskDevicePath(std::string_view path);
// disk12 for /dev/rdisk12s3; absent for anything that is not a raw-disk path.
std::optional<std::string> wholeDiskIdentifier(std::string_view from);
// Mounts the whole disk again through the disk utility; failures are ignored.
void remountDisk(const std::string& wholeDiskID);

// The mount points of the whole disk and of its partitions and APFS volumes, in first-seen order;
// empty when nothing can be learned.
std::vector<std::string> discoverMountedVolumePaths(const std::string& forWholeDisk);

}  // namespace pelorin::PrivilegedRawDeviceAccess
