#pragma once
// Little-endian stores, used to lay out synthetic disk images and ZIP records.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "PelorinCore/Engine/ByteOrderWriter.hpp"

namespace pelorin::LittleEndianWriter {

inline void writeUInt16LE(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    ByteOrderWriter::store<std::endian::little>(bytes, at, value);
}
inline void writeUInt32LE(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    ByteOrderWriter::store<std::endian::little>(bytes, at, value);
}
inline void writeUInt64LE(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value) {
    ByteOrderWriter::store<std::endian::little>(bytes, at, value);
}

template <class T>
void append(std::vector<std::uint8_t>& bytes, T value) {
    ByteOrderWriter::append<std::endian::little>(bytes, value);
}

}  // namespace pelorin::LittleEndianWriter
