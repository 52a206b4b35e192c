#include "HostPlatform/DiskUtility/DeviceRangeReads.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
        if (got < 0) return fmt::format("byte {}: {}", at, std::strerror(errno));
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
