#include "HostPlatform/Disks/DeviceOpen.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

namespace host {
namespace {

// The regular file a link leads to, found once; the path itself when it is no link. None, with errno
// set, for a link that leads nowhere or to anything but a regular file.
std::optional<std::filesystem::path> imageFileBehind(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
    if (!target) return std::nullopt;
    if (::stat(target.get(), &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        errno = ELOOP;
        return std::nullopt;
    }
    return std::filesystem::path(target.get());
}

}  // namespace

int openDeviceReadOnly(DiskAliases& aliases, std::string_view path, int extraFlags, LinkHandling links) {
    if ((extraFlags & (O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_EXCL)) != 0) {
        errno = EINVAL;
        return -1;
    }
    const auto resolved = aliases.resolveDevicePath(path);
    if (!resolved) {
        errno = ENOENT;
        return -1;
    }
    auto target = resolved->path;
    // A disk's own node is never a link; only a path of the user's choosing is resolved.
    if (links == LinkHandling::resolveToImageFile && !resolved->deviceNumber) {
        const auto image = imageFileBehind(target);
        if (!image) return -1;
        target = *image;
    }
    // Opened without blocking, so a FIFO or terminal at the path is refused below instead of holding the open.
    int fd = -1;
    do {
        fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | extraFlags);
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
    } else if ((extraFlags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

int openDeviceReadOnly(std::string_view path, int extraFlags, LinkHandling links) {
    const auto aliases = makeDiskAliases();
    return openDeviceReadOnly(*aliases, path, extraFlags, links);
}

}  // namespace host
