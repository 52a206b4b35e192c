/*
 * Computes checksums in two ways: zlib does the work for crc32 and pstCRC, while the Ogg and FLAC
 * ones look up tables built at compile time. One template makes the three tables from a polynomial
 * and a width.
 */
#include "PelorinCore/Engine/FormatChecksums.hpp"

#include <zlib.h>

#include <array>

namespace pelorin::FormatChecksums {
namespace {

// Tables of polynomials fed most significant bit first.
template <typename Value, unsigned Bits>
constexpr std::array<Value, 256> msbFirstTable(Value polynomial) {
    std::array<Value, 256> table{};
    constexpr Value top = static_cast<Value>(Value{1} << (Bits - 1));
    for (unsigned n = 0; n < 256; ++n) {
        // The byte starts in the top bits: shifted by 24 for 32 bits, by 0 for 8.
        auto value = static_cast<Value>(static_cast<Value>(n) << (Bits - 8));
        for (int bit = 0; bit < 8; ++bit) {
            // For the 8-bit table, n = 1 reaches 0x80 after seven shifts; the eighth drops that
            // bit and XORs in 0x07, so entry 1 is 0x07.
            value = static_cast<Value>((value & top) != 0 ? static_cast<Value>(value << 1) ^ polynomial : value << 1);
        }
        table[n] = value;
    }
    return table;
}

constexpr auto oggTable = msbFirstTable<std::uint32_t, 32>(0x04C11DB7U);
constexpr auto crc8Table = msbFirstTable<std::uint8_t, 8>(0x07);
constexpr auto crc16Table = msbFirstTable<std::uint16_t, 16>(0x8005);

std::uint32_t zlibCRC(std::uint32_t initial, std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(::crc32_z(initial, bytes.data(), bytes.size()));
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) { return zlibCRC(crc, bytes); }

// zlib inverts before and after; this one does neither.
std::uint32_t pstCRC(std::span<const std::uint8_t> bytes) { return ~zlibCRC(0xFFFFFFFFU, bytes); }

std::uint32_t oggCRC(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : bytes) crc = (crc << 8) ^ oggTable[(crc >> 24) ^ byte];
    return crc;
}

std::uint8_t flacCRC8(std::span<const std::uint8_t> bytes) {
    std::uint8_t crc = 0;
    // With 8 bits nothing is left of the old value after a shift, so the table entry replaces it
    // whole.
    for (const std::uint8_t byte : bytes) crc = crc8Table[crc ^ byte];
    return crc;
}

std::uint16_t flacCRC16(std::uint16_t crc, std::uint8_t byte) {
    // The shift is done in int; the cast drops the bits above 16.
    return static_cast<std::uint16_t>((crc << 8) ^ crc16Table[(crc >> 8) ^ byte]);
}

}  // namespace pelorin::FormatChecksums
