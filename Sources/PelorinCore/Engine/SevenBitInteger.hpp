#pragma once
// An integer written seven bits a byte, lowest first, the top bit set on every byte but its last: xz's multibyte
// integers and RAR 5's variable-length ones.

#include <cstdint>
#include <optional>
#include <span>

namespace pelorin {

// The integer at `at` of `bytes`, which moves past it; nothing where it runs on past `maxBytes` bytes or the end.
inline std::optional<std::uint64_t> sevenBitIntegerAt(std::span<const std::uint8_t> bytes, std::size_t& at,
                                                      int maxBytes) {
    std::uint64_t value = 0;
    for (int count = 0; count < maxBytes && at < bytes.size(); ++count) {
        const std::uint8_t byte = bytes[at++];
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * count);
        if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
}

}  // namespace pelorin
