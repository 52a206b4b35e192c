#include "HostPlatform/Volumes/VolumeInfoLinux.hpp"

#include <array>
#include <system_error>
#include <vector>

#include "HostPlatform/Linux/BootDisk.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {
namespace {

constexpr std::array<std::string_view, 9> kNetworkFileSystems = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "afs", "ceph", "glusterfs",
};

bool isNetworkFileSystem(std::string_view type) {
    for (const auto network : kNetworkFileSystems) {
        if (network == type) return true;
    }
    return false;
}

}  // namespace

LinuxVolumeInfo::LinuxVolumeInfo(LinuxRoot root, FileSystemSpaceProbe probeSpace)
    : root_(std::move(root)), probeSpace_(std::move(probeSpace)) {}

std::optional<VolumeInfo> LinuxVolumeInfo::volumeOf(const std::filesystem::path& path) {
    std::error_code error;
    // A link leads to the volume of what it points at.
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    if (error) return std::nullopt;
    const auto look = diskLookOf(root_);
    const auto* mount = findMountContaining(look->mounts(), resolved.string());
    if (mount == nullptr) return std::nullopt;
    const auto space = probeSpace_(mount->mountPoint);
    if (!space) return std::nullopt;

    VolumeInfo info;
    info.mountPoint = mount->mountPoint;
    info.capacityBytes = space->capacityBytes;
    info.availableBytes = space->availableBytes;
    info.importantAvailableBytes = space->availableBytes;
    info.readOnly = mount->isReadOnly() || space->readOnly;
    info.fileSystemType = mount->fileSystemType;
    // The disk under the volume is read alone, not with every block device of the machine; a file system whose
    // number sysfs does not know (btrfs gives an anonymous one) is looked for among them all by the device its
    // source names.
    const auto under = scanDevicesUnder(root_, mount->deviceNumber);
    std::vector<const BlockDevice*> disks;
    if (!under.devices.empty()) {
        disks = disksOfMount(under, *mount);
    } else if (mount->source.starts_with("/dev/")) {
        disks = disksOfMount(look->scan(), *mount);
    }
    const BlockDevice* disk = disks.empty() ? nullptr : disks.front();
    if (disks.size() == 1) info.diskKernelName = disk->kernelName;
    if (disk != nullptr) {
        info.internal = isInternalDisk(*disk);
    } else {
        info.internal = !isNetworkFileSystem(mount->fileSystemType);  // tmpfs and the like live in this machine
    }
    return info;
}

}  // namespace host
