#pragma once
// Whether a salvaged ZIP member's data are the member's: stored data, or deflated data inflated,
// must give exactly as many bytes as its header says with the CRC-32 it says. Data cut short,
// overwritten or ending in another file's bytes do not.

#include <cstdint>
#include <span>

namespace pelorin::mediarepair {

enum class MemberCheck {
    intact,
    damaged,
    unchecked,  // encrypted, or compressed by a method this check does not inflate
};

struct MemberFields {
    std::uint16_t flags = 0;
    std::uint16_t compression = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t uncompressedSize = 0;
};

MemberCheck checkMember(const MemberFields& fields, std::span<const std::uint8_t> data);

}  // namespace pelorin::mediarepair
