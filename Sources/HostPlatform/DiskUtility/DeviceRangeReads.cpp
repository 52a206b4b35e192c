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

// A checker names a block or a few sectors; anything longer is read only this far.
constexpr std::uint64_t kLongestRead = 1 << 20;
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

std::optional<std::string> firstFailedRead(const std::string& path, DeviceByteRange range) {
    FileDescriptor device(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!device.isOpen()) return std::nullopt;
    constexpr auto offsetMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (range.offset > offsetMax) return std::nullopt;
    const auto length = std::min({range.length, kLongestRead, offsetMax - range.offset});
    ::posix_fadvise(device.get(), static_cast<off_t>(range.offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    std::vector<char> buffer(kChunk);
    std::uint64_t done = 0;
    while (done < length) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        const auto at = range.offset + done;
        const auto got = ::pread(device.get(), buffer.data(), want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fmt::format("byte {}: {}", at, std::strerror(errno));
        if (got == 0) break;  // the end of the device
        done += static_cast<std::uint64_t>(got);
    }
    return std::nullopt;
}

bool failsToReadAny(const std::string& path, const std::vector<DeviceByteRange>& ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const DeviceByteRange& range) { return firstFailedRead(path, range).has_value(); });
}

}  // namespace host
