#pragma once
// Reading a few bytes of a device again to learn whether the medium itself refuses them. The reads go past the
// kernel's cache (O_DIRECT): the cache keeps a page another program has mapped, or reads again, however it is asked
// to drop it. A device that takes no such reads (a file system that refuses O_DIRECT) is read through the cache,
// its copy dropped around each read, and readsPastCache says so.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/CheckerMessages.hpp"

namespace host {

// A checker names a block or a few sectors; a range it names is read only this far.
inline constexpr std::uint64_t kCheckerRangeBytes = 1 << 20;

// The first read of `range` (of at most `longest` bytes of it) of the device or image at `path` that failed, as
// "byte 34816: Input/output error"; none when every byte was read, the range lies past the end, or the device
// could not be opened at all (a device that cannot be opened was never read).
std::optional<std::string> firstFailedRead(const std::string& path, DeviceByteRange range,
                                           std::uint64_t longest = kCheckerRangeBytes);

// The first failure of reading `ranges` in turn, each with the rest of the pages of 4 KiB it lies in: a read
// through the kernel's cache fails for a whole page, so a checker may name a block beside the sector that fails.
std::optional<std::string> firstFailedReadAround(const std::string& path, const std::vector<DeviceByteRange>& ranges);

// The bytes of a short range (a boot sector, a folder's clusters), read past the kernel's cache: fewer where the
// device ends, and none with `failure` set when a read failed. None at all when the device could not be opened.
struct RangeBytes {
    std::string bytes;
    std::optional<std::string> failure;  // "byte 34816: Input/output error"
};
std::optional<RangeBytes> bytesOf(const std::string& path, DeviceByteRange range);

// Whether the reads above reach the medium of the device or image at `path` past the kernel's cache; false when it
// takes no such reads, or cannot be opened.
bool readsPastCache(const std::string& path);

}  // namespace host
