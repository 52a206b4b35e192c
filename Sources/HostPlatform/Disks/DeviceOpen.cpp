#include "HostPlatform/Disks/DeviceOpen.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

int openDeviceReadOnly(DiskAliases& aliases, std::string_view path, int extraFlags) {
    if ((extraFlags & (O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_EXCL)) != 0) {
        errno = EINVAL;
        return -1;
    }
    const auto resolved = aliases.resolveDevicePath(path);
    if (!resolved) {
        errno = ENOENT;
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(resolved->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | extraFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;

    struct stat info {};
    int failure = 0;
    if (::fstat(fd, &info) != 0) {
        failure = errno;
    } else if (!S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode)) {
        failure = ENOTBLK;
    } else if (S_ISBLK(info.st_mode) && resolved->deviceNumber && info.st_rdev != *resolved->deviceNumber) {
        failure = ENXIO;
    }
    if (failure != 0) {
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

int openDeviceReadOnly(std::string_view path, int extraFlags) {
    const auto aliases = makeDiskAliases();
    return openDeviceReadOnly(*aliases, path, extraFlags);
}

}  // namespace host
