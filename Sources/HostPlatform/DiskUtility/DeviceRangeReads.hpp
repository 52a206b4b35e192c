#pragma once
// Reading a few bytes of a device again to learn whether the medium itself refuses them: the kernel's cached
// copy is dropped first, so the read reaches the medium.

#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/CheckerMessages.hpp"

namespace host {

// The first read of `range` of the device or image at `path` that failed, as "byte 34816: Input/output error";
// none when every byte was read, the range lies past the end, or the device could not be opened at all (a
// device that cannot be opened was never read).
std::optional<std::string> firstFailedRead(const std::string& path, DeviceByteRange range);

// Whether reading one of `ranges` fails.
bool failsToReadAny(const std::string& path, const std::vector<DeviceByteRange>& ranges);

}  // namespace host
