#pragma once
// Finds a short byte sequence (a file format's footer) in a large piece of raw bytes. Where the
// processor has 256-bit vectors, 32 positions are tested at once for the sequence's first two
// bytes and only those positions are compared in full; elsewhere the C library's search is used.

#include <cstdint>
#include <span>

namespace pelorin::ByteSequenceSearch {

// The first occurrence of `needle` that lies wholly inside `haystack`, or null. An empty needle is
// never found.
const std::uint8_t* find(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> needle);

}  // namespace pelorin::ByteSequenceSearch
