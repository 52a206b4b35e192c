#pragma once
// Signatures and names that on-disk structures store as plain ASCII bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelorin {

// Whether `bytes` hold exactly `marker` at `at`.
inline bool holdsASCII(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view marker) {
    if (at > bytes.size() || bytes.size() - at < marker.size()) return false;
    return std::ranges::equal(bytes.subspan(at, marker.size()), marker, {}, {},
                              [](char c) { return static_cast<std::uint8_t>(c); });
}

}  // namespace pelorin
