/*
 * Searches raw bytes for a short sequence, with AVX2 where the processor has it and memmem
 * otherwise. find rejects impossible input and chooses the path; the vector path filters positions
 * by two bytes and leaves the tail to memmem.
 */
#include "PelorinCore/Engine/ByteSequenceSearch.hpp"

#include <string.h>

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelorin::ByteSequenceSearch {
namespace {

const std::uint8_t* findWithLibrary(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> needle) {
    return static_cast<const std::uint8_t*>(::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()));
}

#if defined(__x86_64__)

// Needs at least two needle bytes and a processor with AVX2; find checks both before calling.
__attribute__((target("avx2"))) const std::uint8_t* findWithVectors(std::span<const std::uint8_t> haystack,
                                                                    std::span<const std::uint8_t> needle) {
    constexpr std::size_t lanes = 32;
    const std::uint8_t* bytes = haystack.data();
    const std::size_t size = haystack.size();
    const std::size_t length = needle.size();
    const __m256i first = _mm256_set1_epi8(static_cast<char>(needle[0]));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(needle[1]));
    std::size_t at = 0;
    // The second load reaches one byte further, so a round needs 33 bytes. With 64 bytes, the
    // round at 0 runs, the one at 32 would need 65, and the tail search starts at 32.
    for (; at + lanes + 1 <= size; at += lanes) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1));
        auto mask = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second))));
        while (mask != 0) {
            const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(mask));
            // Candidates come in ascending order, so once the needle no longer fits, no later one
            // can match.
            if (candidate + length > size) return nullptr;
            // The first two bytes are known to match; for a two-byte needle this compares nothing
            // and succeeds.
            if (std::memcmp(bytes + candidate + 2, needle.data() + 2, length - 2) == 0) return bytes + candidate;
            mask &= mask - 1;
        }
    }
    // Starts at the first untested position, so a match across the block boundary is not lost.
    return findWithLibrary(haystack.subspan(at), needle);
}

bool processorHasVectors() { return __builtin_cpu_supports("avx2"); }

#else

const std::uint8_t* findWithVectors(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> needle) {
    return findWithLibrary(haystack, needle);
}

bool processorHasVectors() { return false; }

#endif

}  // namespace

const std::uint8_t* find(std::span<const std::uint8_t> haystack, std::span<const std::uint8_t> needle) {
    if (needle.empty() || needle.size() > haystack.size()) return nullptr;
    // Asked once, on the first search that gets here.
    static const bool vectorised = processorHasVectors();
    if (!vectorised || needle.size() < 2) return findWithLibrary(haystack, needle);
    return findWithVectors(haystack, needle);
}

}  // namespace pelorin::ByteSequenceSearch
