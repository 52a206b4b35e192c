#include "HostPlatform/DiskUtility/DeviceRangeReads.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// What bytesOf keeps: a boot sector, a folder's clusters.
constexpr std::uint64_t kLongestKept = 4 << 20;

FileDescriptor openForReading(const std::string& path) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
}

// Where a failed read of `length` bytes at `offset` fails on the medium: the first of its sectors that cannot be
// read alone past the cache. A read through the cache fails for a whole page, or a stretch read ahead, and names
// its start; none where the device takes no reads past the cache (an image on tmpfs) or every sector reads.
std::optional<std::uint64_t> firstFailingSector(int fd, std::uint64_t offset, std::uint64_t length) {
    constexpr std::size_t kLargestSector = 4096;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_DIRECT) < 0) return std::nullopt;
    void* buffer = nullptr;
    if (::posix_memalign(&buffer, kLargestSector, kLargestSector) != 0) buffer = nullptr;
    std::optional<std::uint64_t> failing;
    // A device of 4 KiB sectors refuses reads of 512 bytes past the cache (EINVAL): its own size is tried next.
    for (const std::uint64_t sector : {std::uint64_t{512}, std::uint64_t{kLargestSector}}) {
        bool refusedSize = false;
        for (auto at = offset / sector * sector; buffer != nullptr && at < offset + length && !failing;) {
            const auto got = ::pread(fd, buffer, sector, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EINVAL) {
                refusedSize = true;
                break;
            }
            if (got < 0) failing = std::max(at, offset);
            if (got <= 0) break;
            at += sector;
        }
        if (!refusedSize) break;
    }
    std::free(buffer);
    ::fcntl(fd, F_SETFL, flags);
    return failing;
}

// Reads `length` bytes at `offset` past the cache, handing each piece to `keep`; the first failure, or none.
template <class Keep>
std::optional<std::string> readPast(int fd, std::uint64_t offset, std::uint64_t length, Keep&& keep) {
    constexpr auto offsetMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > offsetMax) return std::nullopt;
    length = std::min(length, offsetMax - offset);
    ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    std::vector<char> buffer(kChunk);
    std::uint64_t done = 0;
    while (done < length) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        const auto at = offset + done;
        const auto got = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            return fmt::format("byte {}: {}", firstFailingSector(fd, at, want).value_or(at), std::strerror(error));
        }
        if (got == 0) break;  // the end of the device
        keep(buffer.data(), static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> firstFailedRead(const std::string& path, DeviceByteRange range, std::uint64_t longest) {
    const auto device = openForReading(path);
    if (!device.isOpen()) return std::nullopt;
    return readPast(device.get(), range.offset, std::min(range.length, longest), [](const char*, std::size_t) {});
}

bool failsToReadAny(const std::string& path, const std::vector<DeviceByteRange>& ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const DeviceByteRange& range) { return firstFailedRead(path, range).has_value(); });
}

std::optional<RangeBytes> bytesOf(const std::string& path, DeviceByteRange range) {
    const auto device = openForReading(path);
    if (!device.isOpen()) return std::nullopt;
    RangeBytes read;
    read.failure = readPast(device.get(), range.offset, std::min(range.length, kLongestKept),
                            [&](const char* bytes, std::size_t count) { read.bytes.append(bytes, count); });
    if (read.failure) read.bytes.clear();
    return read;
}

}  // namespace host
