#pragma once
// Free space as the write tests judge it before they start, and the room they always leave free
// beside their own data so the volume never fills up.

#include <cstdint>
#include <optional>

#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

inline constexpr std::int64_t kWriteTestHeadroomMB = 16;

// The space for important work, else the plain available space; none when the volume reports
// neither as a positive figure.
inline std::optional<std::int64_t> reportedFreeBytes(const host::VolumeInfo& volume) {
    if (volume.importantAvailableBytes > 0) return volume.importantAvailableBytes;
    if (volume.availableBytes > 0) return volume.availableBytes;
    return std::nullopt;
}

}  // namespace drevon
