#include "HostPlatform/Authopen/ReadOnlyDiskOpen.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "HostPlatform/Disks/DeviceOpen.hpp"
#include "HostPlatform/Linux/BootDisk.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

namespace {

std::string numberText(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

// The kernel name of the listed disk, or partition of one, numbered `device`.
std::optional<std::string> listedKernelName(const BlockDeviceScan& scan, dev_t device) {
    const auto name = scan.kernelNameForNumber(numberText(device));
    if (!name) return std::nullopt;
    const auto* disk = scan.wholeDeviceOf(*name);
    if (disk == nullptr || !isAliasedDisk(*disk)) return std::nullopt;
    return name;
}

bool isListedDisk(const LinuxRoot& root, dev_t device) { return listedKernelName(scanSysBlock(root), device).has_value(); }

int refuse(int fd, int error) {
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

int openDiskReadOnly(DiskAliases& aliases, const LinuxRoot& root, std::string_view path, DiskOpenPolicy policy) {
    const int fd = openDeviceReadOnly(aliases, path);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return refuse(fd, errno);
    if (S_ISREG(info.st_mode)) return policy.allowImageFiles ? fd : refuse(fd, ENOTBLK);
    if (!isListedDisk(root, info.st_rdev)) return refuse(fd, ENODEV);
    return fd;
}

std::optional<std::filesystem::path> escalationNode(DiskAliases& aliases, const LinuxRoot& root,
                                                    std::string_view path) {
    const auto resolved = aliases.resolveDevicePath(path);
    struct stat info {};
    if (!resolved || ::stat(resolved->path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
    const auto scan = scanSysBlock(root);
    const auto name = listedKernelName(scan, info.st_rdev);
    if (!name) return std::nullopt;
    // Every disk under "/" is the boot disk here, each member of a mirror or volume group under it alike.
    const auto bootDisks = findBootDisks(scan, readMountInfo(root));
    if (std::find(bootDisks.begin(), bootDisks.end(), scan.wholeDeviceOf(*name)->kernelName) != bootDisks.end()) {
        return std::nullopt;
    }
    // The node of that name must be the very device the path led to.
    const auto node = root / ("dev/" + *name);
    struct stat nodeInfo {};
    if (::lstat(node.c_str(), &nodeInfo) != 0 || !S_ISBLK(nodeInfo.st_mode) || nodeInfo.st_rdev != info.st_rdev) {
        return std::nullopt;
    }
    return node;
}

}  // namespace host
