#pragma once
// The volume facts the recovery destination guard rests on, asked of an existing path. The system's
// answers are in place unless a scope installs others, so tests can put folders on other volumes
// and disks without mounting anything.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

class RecoveryVolumeProbe {
public:
    virtual ~RecoveryVolumeProbe() = default;

    // The mount point of the volume that holds the path (links followed).
    virtual std::optional<std::string> volumePath(const std::string& existingPath);
    // The number of the file system that holds the path (links followed).
    virtual std::optional<std::uint64_t> fileSystemNumber(const std::string& existingPath);
    // What that file system is mounted from: "/dev/disk3s1" for a partition of a disk with an alias,
    // else the mount table's own words ("tmpfs", "server:/export", "/dev/mapper/root").
    virtual std::optional<std::string> mountedFrom(const std::string& existingPath);
    // The whole disks that file system rests on, as "/dev/disk3": the disk of its partition, or every disk
    // under an encrypted, LVM or RAID volume. Empty for file systems on no disk.
    virtual std::vector<std::string> disksBeneath(const std::string& existingPath);

    static RecoveryVolumeProbe& system();
    static RecoveryVolumeProbe& current();
};

// Installs a probe for every thread of the process while it lives, and puts the previous one back.
class ScopedRecoveryVolumeProbe {
public:
    explicit ScopedRecoveryVolumeProbe(RecoveryVolumeProbe& probe);
    ~ScopedRecoveryVolumeProbe();
    ScopedRecoveryVolumeProbe(const ScopedRecoveryVolumeProbe&) = delete;
    ScopedRecoveryVolumeProbe& operator=(const ScopedRecoveryVolumeProbe&) = delete;

private:
    RecoveryVolumeProbe* previous_;
};

}  // namespace pelorin
