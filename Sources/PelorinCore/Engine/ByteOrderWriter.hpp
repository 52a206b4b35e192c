#pragma once
// Stores integers into a byte buffer in a chosen byte order, whatever the host's; the writing side
// of RawSourceReader's loads. A store that would reach outside the buffer is dropped.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelorin::ByteOrderWriter {

template <std::endian Order, class T>
void store(std::span<std::uint8_t> bytes, std::size_t at, T value) {
    if (at > bytes.size() || bytes.size() - at < sizeof(T)) return;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const std::size_t significance = Order == std::endian::little ? i : sizeof(T) - 1 - i;
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * significance));
    }
}

template <std::endian Order, class T>
void append(std::vector<std::uint8_t>& bytes, T value) {
    const auto at = bytes.size();
    bytes.resize(at + sizeof(T));
    store<Order>(std::span(bytes), at, value);
}

}  // namespace pelorin::ByteOrderWriter
