#pragma once
// Big-endian stores, used for ISO media boxes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "PelorinCore/Engine/ByteOrderWriter.hpp"

namespace pelorin::BigEndianWriter {

inline void writeUInt32BE(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    ByteOrderWriter::store<std::endian::big>(bytes, at, value);
}
inline void writeUInt64BE(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value) {
    ByteOrderWriter::store<std::endian::big>(bytes, at, value);
}

template <class T>
void append(std::vector<std::uint8_t>& bytes, T value) {
    ByteOrderWriter::append<std::endian::big>(bytes, value);
}

}  // namespace pelorin::BigEndianWriter
