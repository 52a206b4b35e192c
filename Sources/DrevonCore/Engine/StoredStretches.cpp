#include "DrevonCore/Engine/StoredStretches.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "PelorinCore/Engine/RawReadSeam.hpp"

namespace drevon {

std::optional<SurfaceByteRange> nextStoredStretch(int fd, std::uint64_t offset) {
    const auto stretch = pelorin::RawReadSeam::current().storedStretch(fd, offset);
    if (!stretch || stretch->second <= stretch->first) return std::nullopt;
    return SurfaceByteRange{stretch->first, stretch->second - stretch->first};
}

std::uint64_t storedBytes(int fd) {
    std::uint64_t total = 0;
    std::uint64_t at = 0;
    // Every stretch ends past where it was asked for, so the walk ends after the file's last one.
    while (const auto stretch = nextStoredStretch(fd, at)) {
        total += stretch->length;
        at = stretch->end();
    }
    return total;
}

std::uint64_t storedBytes(const std::filesystem::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return size;
    const auto stored = storedBytes(fd);
    ::close(fd);
    return stored;
}

}  // namespace drevon
