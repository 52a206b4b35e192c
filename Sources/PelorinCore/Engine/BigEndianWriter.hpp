#pragma once
// Stores integers big-endian into a byte buffer, whatever the host's byte order; the writing side of
// RawSourceReader's big-endian loads, used for ISO media boxes. A store that would reach outside the
// buffer is dropped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelorin::BigEndianWriter {

template <class T>
void store(std::span<std::uint8_t> bytes, std::size_t at, T value) {
    if (at > bytes.size() || bytes.size() - at < sizeof(T)) return;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (sizeof(T) - 1 - i)));
    }
}

inline void writeUInt32BE(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    store(bytes, at, value);
}
inline void writeUInt64BE(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value) {
    store(bytes, at, value);
}

template <class T>
void append(std::vector<std::uint8_t>& bytes, T value) {
    const auto at = bytes.size();
    bytes.resize(at + sizeof(T));
    store(std::span(bytes), at, value);
}

}  // namespace pelorin::BigEndianWriter
