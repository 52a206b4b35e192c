/*
 * Finds the next position in a window where a known signature may begin. The constructor turns the
 * leading bytes from CarveSignatureMatcher into two forms: an exact lookup by byte pair and third
 * byte, and nibble tables that accept somewhat too much but can be tested 32 positions at a time.
 * next uses the tables where vectors are available and confirms their hits with mayBeginAt, so
 * both paths give the same answer. Starts with two zero bytes are kept out of the nibble tables
 * and tested on their own.
 */
#include "PelorinCore/Engine/CarveCandidateFinder.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelorin {
namespace {

// One bucket for each bit of a table byte, so a single byte per position can carry the result for
// all of them.
constexpr std::size_t bucketCount = 8;
constexpr std::uint8_t jp2FourthByte = 0x0C;

// The nibbles of the starts in one bucket (their first three bytes); the bucket accepts every
// combination of them.
struct Bucket {
    // Bit n of a mask stands for nibble n: a first byte of 0x4A sets bit 10 of firstLow and bit 4
    // of firstHigh.
    std::uint16_t firstLow = 0;
    std::uint16_t firstHigh = 0;
    std::uint16_t secondLow = 0;
    std::uint16_t secondHigh = 0;
    std::uint16_t thirdLow = 0;
    std::uint16_t thirdHigh = 0;

    // How many three-byte starts the bucket lets through: 1 for a single fixed start, 256 for one
    // whose third byte is free (16 low times 16 high nibbles).
    std::uint64_t accepted() const {
        return static_cast<std::uint64_t>(std::popcount(firstLow)) * std::popcount(firstHigh) *
               std::popcount(secondLow) * std::popcount(secondHigh) * std::popcount(thirdLow) *
               std::popcount(thirdHigh);
    }
    // A union can accept more than its parts: joining first bytes 0x12 and 0x34 also lets 0x14 and
    // 0x32 through.
    Bucket unitedWith(const Bucket& other) const {
        return {static_cast<std::uint16_t>(firstLow | other.firstLow),
                static_cast<std::uint16_t>(firstHigh | other.firstHigh),
                static_cast<std::uint16_t>(secondLow | other.secondLow),
                static_cast<std::uint16_t>(secondHigh | other.secondHigh),
                static_cast<std::uint16_t>(thirdLow | other.thirdLow),
                static_cast<std::uint16_t>(thirdHigh | other.thirdHigh)};
    }
};

// Groups the starts into eight buckets, each time joining the two buckets whose union lets through
// the fewest starts that are not wanted.
std::vector<Bucket> groupStarts() {
    std::vector<Bucket> buckets;
    for (const auto& [first, second, third] : CarveSignatureMatcher::leadingBytes()) {
        if (first == 0 && second == 0) continue;  // tested exactly, with the bytes after it
        buckets.push_back(
            {static_cast<std::uint16_t>(1U << (first & 15)), static_cast<std::uint16_t>(1U << (first >> 4)),
             static_cast<std::uint16_t>(1U << (second & 15)), static_cast<std::uint16_t>(1U << (second >> 4)),
             static_cast<std::uint16_t>(third ? 1U << (*third & 15) : 0xFFFFU),
             static_cast<std::uint16_t>(third ? 1U << (*third >> 4) : 0xFFFFU)});
    }
    // A greedy reduction by one bucket per round; with eight or fewer starts nothing is joined.
    while (buckets.size() > bucketCount) {
        std::size_t bestA = 0;
        std::size_t bestB = 1;
        std::uint64_t bestGrowth = std::numeric_limits<std::uint64_t>::max();
        for (std::size_t a = 0; a < buckets.size(); ++a) {
            for (std::size_t b = a + 1; b < buckets.size(); ++b) {
                const std::uint64_t united = buckets[a].unitedWith(buckets[b]).accepted();
                // The starts newly let through by the union. Two starts that differ in one nibble
                // give 2 - 2 = 0, in two nibbles 4 - 2 = 2. Overlapping buckets can add up to more
                // than their union, and the min keeps the unsigned difference from wrapping.
                const std::uint64_t growth = united - std::min(united, buckets[a].accepted() + buckets[b].accepted());
                if (growth < bestGrowth) {
                    bestGrowth = growth;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        buckets[bestA] = buckets[bestA].unitedWith(buckets[bestB]);
        // bestB is greater than bestA, so erasing it does not move the united bucket.
        buckets.erase(buckets.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    return buckets;
}

bool processorHasVectors() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

// Slots are single bytes with 0 meaning none, so at most 255 distinct leading pairs can be
// numbered.
CarveCandidateFinder::CarveCandidateFinder(bool allowVectors)
    : pairSlots_(65'536, 0), vectorised_(allowVectors && processorHasVectors()) {
    for (const auto& [first, second, third] : CarveSignatureMatcher::leadingBytes()) {
        // The pair 0x12, 0x34 has index 0x1234. Starts that share a pair share a slot, and their
        // third bytes are gathered there.
        auto& slot = pairSlots_[static_cast<std::size_t>(first) << 8 | second];
        if (slot == 0) {
            thirdBytes_.emplace_back();
            slot = static_cast<std::uint8_t>(thirdBytes_.size());
        }
        // Taken after the emplace_back, which may move the elements.
        auto& allowed = thirdBytes_[slot - 1];
        if (!third) {
            // A free third byte allows all 256 values; starts added later with a fixed one change
            // nothing.
            allowed.fill(~std::uint64_t{0});
        } else {
            // A set of 256 bits in four words: third byte 0x4A (74) is bit 10 of word 1.
            allowed[*third / 64] |= std::uint64_t{1} << (*third % 64);
        }
    }
    // Turns the buckets around: from masks of nibbles per bucket to masks of buckets per nibble,
    // the form a byte shuffle can look up.
    const std::vector<Bucket> buckets = groupStarts();
    for (std::size_t k = 0; k < buckets.size(); ++k) {
        const auto bit = static_cast<std::uint8_t>(1U << k);
        for (unsigned n = 0; n < 16; ++n) {
            if (buckets[k].firstLow >> n & 1) tables_.firstLow[n] |= bit;
            if (buckets[k].firstHigh >> n & 1) tables_.firstHigh[n] |= bit;
            if (buckets[k].secondLow >> n & 1) tables_.secondLow[n] |= bit;
            if (buckets[k].secondHigh >> n & 1) tables_.secondHigh[n] |= bit;
            if (buckets[k].thirdLow >> n & 1) tables_.thirdLow[n] |= bit;
            if (buckets[k].thirdHigh >> n & 1) tables_.thirdHigh[n] |= bit;
        }
    }
}

// Built on first use; initialisation of a local static is thread-safe, and the finder is not
// changed afterwards.
const CarveCandidateFinder& CarveCandidateFinder::shared() {
    static const CarveCandidateFinder finder;
    return finder;
}

// Needs two more bytes below `limit`, even for a signature whose third byte is free.
bool CarveCandidateFinder::mayBeginAt(const std::uint8_t* bytes, std::int64_t at, std::int64_t limit) const {
    if (at + 2 >= limit) return false;
    const std::uint8_t first = bytes[at];
    const std::uint8_t second = bytes[at + 1];
    const std::uint8_t third = bytes[at + 2];
    // Two zero bytes are common on disks, so they pass only as the full 00 00 00 0C, which needs a
    // fourth byte below `limit`. The pair table is not consulted for them.
    if (first == 0 && second == 0) return third == 0 && at + 3 < limit && bytes[at + 3] == jp2FourthByte;
    const std::uint8_t slot = pairSlots_[static_cast<std::size_t>(first) << 8 | second];
    // The test for slot 0 must come first, since it guards the index slot - 1.
    return slot != 0 && (thirdBytes_[slot - 1][third / 64] >> (third % 64) & 1) != 0;
}

std::int64_t CarveCandidateFinder::next(const std::uint8_t* bytes, std::int64_t from, std::int64_t to,
                                        std::int64_t limit) const {
    return vectorised_ ? nextVector(bytes, from, to, limit) : nextScalar(bytes, from, to, limit);
}

std::int64_t CarveCandidateFinder::nextScalar(const std::uint8_t* bytes, std::int64_t from, std::int64_t to,
                                              std::int64_t limit) const {
    for (std::int64_t at = from; at < to; ++at) {
        if (mayBeginAt(bytes, at, limit)) return at;
    }
    return to;
}

#if defined(__x86_64__)

namespace {

// The AVX2 byte shuffle looks up within each 128-bit half separately, so both halves need the
// table.
__attribute__((target("avx2"))) inline __m256i broadcast(const std::array<std::uint8_t, 16>& table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

// The buckets a byte's two nibbles both belong to.
__attribute__((target("avx2"))) inline __m256i classify(__m256i bytes, __m256i low, __m256i high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lowNibbles = _mm256_and_si256(bytes, nibble);
    // The shift works on 16-bit units and lets bits of the neighbouring byte in; the mask removes
    // them. 0xAB12 becomes 0x0AB1 and then 0x0A01, the high nibbles of both bytes.
    const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, lowNibbles), _mm256_shuffle_epi8(high, highNibbles));
}

// Unaligned, because the callers load from consecutive offsets.
__attribute__((target("avx2"))) inline __m256i load(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

}  // namespace

__attribute__((target("avx2"))) std::int64_t CarveCandidateFinder::nextVector(const std::uint8_t* bytes,
                                                                              std::int64_t from, std::int64_t to,
                                                                              std::int64_t limit) const {
    constexpr std::int64_t lanes = 32;
    constexpr std::int64_t lookAhead = 3;  // the fourth byte of 00 00 00 0C
    const __m256i firstLow = broadcast(tables_.firstLow);
    const __m256i firstHigh = broadcast(tables_.firstHigh);
    const __m256i secondLow = broadcast(tables_.secondLow);
    const __m256i secondHigh = broadcast(tables_.secondHigh);
    const __m256i thirdLow = broadcast(tables_.thirdLow);
    const __m256i thirdHigh = broadcast(tables_.thirdHigh);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i jp2Fourth = _mm256_set1_epi8(static_cast<char>(jp2FourthByte));

    std::int64_t at = from;
    // The load at offset 3 ends at byte at + 34, so a round needs 35 bytes below `limit`. It may
    // read past `to`, but not past `limit`.
    for (; at < to && at + lanes + lookAhead <= limit; at += lanes) {
        const __m256i first = load(bytes + at);
        const __m256i second = load(bytes + at + 1);
        const __m256i inPair =
            _mm256_and_si256(classify(first, firstLow, firstHigh), classify(second, secondLow, secondHigh));
        // A bit survives only if the same bucket accepts all three bytes; hits from different
        // buckets do not combine.
        const __m256i inBucket = _mm256_and_si256(inPair, classify(load(bytes + at + 2), thirdLow, thirdHigh));
        const __m256i zeroPair = _mm256_and_si256(_mm256_cmpeq_epi8(first, zero), _mm256_cmpeq_epi8(second, zero));
        const __m256i jp2 = _mm256_and_si256(zeroPair, _mm256_cmpeq_epi8(load(bytes + at + lookAhead), jp2Fourth));
        auto mask = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(inBucket, zero)));
        // United buckets may happen to accept a zero pair. Those lanes are cleared, and the next
        // step puts back the ones with 0C as fourth byte; their third byte is left to the exact
        // test.
        mask &= ~static_cast<std::uint32_t>(_mm256_movemask_epi8(zeroPair));
        mask |= static_cast<std::uint32_t>(_mm256_movemask_epi8(jp2));
        // Drops lanes at or past `to`: with 5 positions left the mask is 31, the lowest five bits.
        // The condition also keeps the shift below 32, where it would be undefined.
        if (to - at < lanes) mask &= (std::uint32_t{1} << (to - at)) - 1;
        while (mask != 0) {
            const std::int64_t candidate = at + std::countr_zero(mask);
            // Bits are taken from the lowest up, so the first candidate confirmed is the earliest
            // position.
            if (mayBeginAt(bytes, candidate, limit)) return candidate;
            mask &= mask - 1;
        }
    }
    // `at` may have stepped past `to`, and then the scalar search returns `to` at once. If `limit`
    // ended the loop instead, it tests the remaining positions one by one.
    return nextScalar(bytes, std::min(at, to), to, limit);
}

#else

// next does not choose this path on other processors, as processorHasVectors is false there; the
// declared method still gets a working definition.
std::int64_t CarveCandidateFinder::nextVector(const std::uint8_t* bytes, std::int64_t from, std::int64_t to,
                                              std::int64_t limit) const {
    return nextScalar(bytes, from, to, limit);
}

#endif

}  // namespace pelorin
