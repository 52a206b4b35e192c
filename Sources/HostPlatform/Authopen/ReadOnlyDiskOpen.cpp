#include "HostPlatform/Authopen/ReadOnlyDiskOpen.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "HostPlatform/Disks/DeviceOpen.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

namespace {

bool isListedDisk(const LinuxRoot& root, dev_t device) {
    const auto scan = scanSysBlock(root);
    const auto number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    const auto name = scan.kernelNameForNumber(number);
    if (!name) return false;
    const auto* disk = scan.wholeDeviceOf(*name);
    return disk != nullptr && isAliasedDisk(*disk);
}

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

}  // namespace host
