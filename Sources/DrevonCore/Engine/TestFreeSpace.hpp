#pragma once
// Free space as the write tests judge it before they start, and the room they always leave free
// beside their own data so the volume never fills up.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "HostPlatform/ScratchFolder.hpp"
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

// The same, never more than the volume of the folder held for the test says: a name that leads elsewhere by now
// cannot have the space of one volume judged and another one filled.
inline std::optional<std::int64_t> reportedFreeBytes(const host::VolumeInfo& volume, const host::ScratchFolder& folder) {
    const auto reported = reportedFreeBytes(volume);
    const auto held = folder.availableBytes();
    if (!held) return reported;
    const auto heldBytes = static_cast<std::int64_t>(
        std::min<std::uint64_t>(*held, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    return reported ? std::min(*reported, heldBytes) : heldBytes;
}

}  // namespace drevon
