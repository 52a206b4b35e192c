#pragma once
// Stores integers little-endian into a byte buffer, whatever the host's byte order; the writing
// side of RawSourceReader's loads, used to lay out synthetic disk images. A store that would reach
// outside the buffer is dropped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelorin::LittleEndianWriter {

template <class T>
void store(std::span<std::uint8_t> bytes, std::size_t at, T value) {
    if (at > bytes.size() || bytes.size() - at < sizeof(T)) return;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void writeUInt16LE(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    store(bytes, at, value);
}
inline void writeUInt32LE(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    store(bytes, at, value);
}
inline void writeUInt64LE(std::span<std::uint8_t> bytes, std::size_t at, std::uint64_t value) {
    store(bytes, at, value);
}

template <class T>
void append(std::vector<std::uint8_t>& bytes, T value) {
    const auto at = bytes.size();
    bytes.resize(at + sizeof(T));
    store(std::span(bytes), at, value);
}

}  // namespace pelorin::LittleEndianWriter
