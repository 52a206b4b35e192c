/*
 * Asks statvfs about a path and turns its block counts into byte sizes, which stop at the largest
 * signed 64-bit value instead of wrapping.
 */
#include "HostPlatform/Linux/FileSystemSpace.hpp"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace host {
namespace {

std::int64_t blocksToBytes(std::uint64_t blocks, std::uint64_t blockSize) {
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Comparing against the divided limit finds the overflow before the multiplication can wrap; a
    // zero block size skips the division and yields 0.
    if (blockSize != 0 && blocks > limit / blockSize) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(blocks * blockSize);
}

}  // namespace

std::optional<FileSystemSpace> statFileSystem(const std::string& path) {
    struct statvfs info {};
    int result = 0;
    do {
        result = ::statvfs(path.c_str(), &info);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return std::nullopt;
    // Both block counts are in units of f_frsize; f_bsize stands in only when that is zero.
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    return FileSystemSpace{blocksToBytes(info.f_blocks, unit), blocksToBytes(info.f_bavail, unit),
                           (info.f_flag & ST_RDONLY) != 0};
}

}  // namespace host
