#pragma once
// The header of an ISO media box: a 32-bit size (header included) and four type bytes. Size 1 means
// that a 64-bit size follows the type, the form recorders write for long recordings and that may
// stand anywhere; size 0 means that the box runs to the end of the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::mediarepair {

struct BoxHeader {
    std::uint64_t size = 0;  // as declared, header included; 0 for a box that runs to the end
    std::size_t length = 8;  // of the header itself: 8, or 16 with the 64-bit size
};

// Nothing when fewer bytes remain at `at` than the header takes.
inline std::optional<BoxHeader> readBoxHeader(std::span<const std::uint8_t> bytes, std::size_t at) {
    constexpr std::size_t plain = 8;
    constexpr std::size_t large = 16;
    if (at > bytes.size() || bytes.size() - at < plain) return std::nullopt;
    const std::uint64_t size = RawSourceReader::readUInt32BE(bytes, static_cast<std::int64_t>(at));
    if (size != 1) return BoxHeader{size, plain};
    if (bytes.size() - at < large) return std::nullopt;
    return BoxHeader{RawSourceReader::readUInt64BE(bytes, static_cast<std::int64_t>(at + plain)), large};
}

}  // namespace pelorin::mediarepair
