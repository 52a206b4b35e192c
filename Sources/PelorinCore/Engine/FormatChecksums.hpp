#pragma once
// The checksums that carved formats keep over their own structures: the CRC-32 of PNG chunks and
// XZ headers, the variant of it that Ogg pages use (most significant bit first), the one of PST
// headers (no inversion), and the CRC-8 and CRC-16 of FLAC frames.

#include <cstdint>
#include <span>

namespace pelorin::FormatChecksums {

// Continues `crc` (0 to begin with) over the bytes.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t oggCRC(std::span<const std::uint8_t> bytes);
std::uint32_t pstCRC(std::span<const std::uint8_t> bytes);
std::uint8_t flacCRC8(std::span<const std::uint8_t> bytes);
// Continues `crc` over one more byte.
std::uint16_t flacCRC16(std::uint16_t crc, std::uint8_t byte);

}  // namespace pelorin::FormatChecksums
