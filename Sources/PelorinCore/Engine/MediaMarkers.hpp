#pragma once
// The byte markers that open and close the media formats the repairs and the corruption probe
// recognise.

#include <array>
#include <cstdint>

namespace pelorin::mediarepair {

inline constexpr std::array<std::uint8_t, 3> jpegStartOfImage{0xFF, 0xD8, 0xFF};
inline constexpr std::array<std::uint8_t, 2> jpegEndOfImage{0xFF, 0xD9};
inline constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// The IEND chunk's type and its CRC, which never varies.
inline constexpr std::array<std::uint8_t, 8> pngEndWithCRC{0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
inline constexpr std::array<std::uint8_t, 4> zipLocalHeaderSignature{0x50, 0x4B, 0x03, 0x04};

}  // namespace pelorin::mediarepair
