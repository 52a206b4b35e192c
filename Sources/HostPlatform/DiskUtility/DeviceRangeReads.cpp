#include "HostPlatform/DiskUtility/DeviceRangeReads.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace host {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// What bytesOf keeps: a boot sector, a folder's clusters.
constexpr std::uint64_t kLongestKept = 4 << 20;
constexpr std::size_t kLargestSector = 4096;

// Memory that uncached reads take as it is, without a bounce through memory of their own.
struct alignas(kLargestSector) Sector {
    char bytes[kLargestSector];
};
using AlignedChunk = std::vector<Sector>;

// The device or image at `path`, read past the kernel's cache where it takes such reads (a block device always
// does; a file system may not). None when it cannot be opened or is neither a block device nor a regular file:
// a FIFO named in its place is not waited on.
std::optional<UncachedFile> openForReading(const std::string& path) {
    FileDescriptor device(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!device.isOpen()) return std::nullopt;
    try {
        return UncachedFile::adopt(std::move(device), path);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// Reads `length` bytes at `offset` a sector at a time past the cache, handing each piece to `keep`: where the
// first sector that cannot be read alone lies, or nothing (the inner none) when every sector read. A read of a
// whole chunk fails for any sector in it, and names its start, which may read well. None (the outer) where the
// device takes no reads past the cache: a sector read through it is a page read.
template <class Keep>
std::optional<std::optional<std::uint64_t>> readSectors(const UncachedFile& file, char* buffer, std::uint64_t offset,
                                                        std::uint64_t length, Keep&& keep) {
    if (file.mode() != CacheMode::direct) return std::nullopt;
    std::optional<std::optional<std::uint64_t>> outcome;
    // A device of 4 KiB sectors refuses reads of 512 bytes past the cache (EINVAL), at its first read: its own
    // size is tried next.
    for (const std::uint64_t sector : {std::uint64_t{512}, std::uint64_t{kLargestSector}}) {
        bool refusedSize = false;
        for (auto at = offset; at < offset + length;) {
            const auto start = at / sector * sector;
            const auto got = ::pread(file.fd(), buffer, sector, static_cast<off_t>(start));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EINVAL && at == offset) {
                refusedSize = true;
                break;
            }
            if (got < 0) {
                outcome = std::optional(at);
                break;
            }
            const auto end = std::min<std::uint64_t>(start + static_cast<std::uint64_t>(got), offset + length);
            if (end > at) keep(buffer + (at - start), static_cast<std::size_t>(end - at));
            if (static_cast<std::uint64_t>(got) < sector) at = offset + length;  // the end of the device
            else at = end;
            outcome = std::optional<std::uint64_t>();
        }
        if (!refusedSize) break;
        outcome.reset();
    }
    return outcome;
}

// Reads `length` bytes at `offset` past the cache, handing each piece to `keep`; the first failure, or none.
// Where the device takes no reads past the cache, its cached copy of each chunk is dropped around the read.
template <class Keep>
std::optional<std::string> readPast(const UncachedFile& file, std::uint64_t offset, std::uint64_t length,
                                    Keep&& keep) {
    constexpr auto offsetMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (offset > offsetMax) return std::nullopt;
    length = std::min(length, offsetMax - offset);
    AlignedChunk chunk(kChunk / sizeof(Sector));
    auto* buffer = chunk.front().bytes;
    std::uint64_t done = 0;
    while (done < length) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
        const auto at = offset + done;
        const auto got = file.read(buffer, want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            const auto sectors = readSectors(file, buffer, at, want, keep);
            if (sectors && !*sectors) {
                done += want;  // every sector of the piece reads: the chunk failed for a sector beside it
                continue;
            }
            return fmt::format("byte {}: {}", sectors ? **sectors : at, std::strerror(error));
        }
        if (got == 0) break;  // the end of the device
        keep(buffer, static_cast<std::size_t>(got));
        done += static_cast<std::uint64_t>(got);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> firstFailedRead(const std::string& path, DeviceByteRange range, std::uint64_t longest) {
    const auto device = openForReading(path);
    if (!device) return std::nullopt;
    return readPast(*device, range.offset, std::min(range.length, longest), [](const char*, std::size_t) {});
}

std::optional<std::string> firstFailedReadAround(const std::string& path, const std::vector<DeviceByteRange>& ranges) {
    constexpr std::uint64_t kPage = 4096;
    for (const auto& range : ranges) {
        const auto start = range.offset / kPage * kPage;
        const auto end = std::max(range.offset, range.offset + std::min(range.length, kCheckerRangeBytes));
        const auto pagesEnd = end > std::numeric_limits<std::uint64_t>::max() - kPage ? end : (end + kPage - 1) / kPage * kPage;
        if (auto failed = firstFailedRead(path, {start, pagesEnd - start}, kCheckerRangeBytes + 2 * kPage)) return failed;
    }
    return std::nullopt;
}

std::optional<RangeBytes> bytesOf(const std::string& path, DeviceByteRange range) {
    const auto device = openForReading(path);
    if (!device) return std::nullopt;
    RangeBytes read;
    read.failure = readPast(*device, range.offset, std::min(range.length, kLongestKept),
                            [&](const char* bytes, std::size_t count) { read.bytes.append(bytes, count); });
    if (read.failure) read.bytes.clear();
    return read;
}

bool readsPastCache(const std::string& path) {
    const auto device = openForReading(path);
    return device && device->mode() == CacheMode::direct;
}

}  // namespace host
