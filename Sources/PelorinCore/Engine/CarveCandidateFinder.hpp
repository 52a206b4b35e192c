#pragma once
// Skips the bytes of a carving window where no signature can begin, so the sweep keeps pace with
// the disk. A byte is a candidate when it and the bytes after it begin like one of the signatures
// (see CarveSignatureMatcher::leadingBytes). Where the processor has 256-bit vectors, 32 positions
// are classified at once by their first three bytes with nibble lookup tables that accept a small
// superset of the leading bytes (one position in about 1,400 of random bytes); each position they
// let through is checked exactly.

#include <array>
#include <cstdint>
#include <vector>

namespace pelorin {

class CarveCandidateFinder {
public:
    // The vector path is taken when the processor supports it and `allowVectors` is true.
    explicit CarveCandidateFinder(bool allowVectors = true);

    // The first position in [from, to) that may begin a signature, or `to` when there is none. No
    // byte at or past `limit` is read; a position needs the byte after it to be a candidate.
    std::int64_t next(const std::uint8_t* bytes, std::int64_t from, std::int64_t to, std::int64_t limit) const;

    // The exact test of one position.
    bool mayBeginAt(const std::uint8_t* bytes, std::int64_t at, std::int64_t limit) const;

    static const CarveCandidateFinder& shared();

private:
    // Eight buckets of leading bytes: bit k of firstLow[n] says that bucket k holds a start whose
    // first byte has the low nibble n, and so on for the other five tables (a start whose third byte
    // is not fixed has every nibble there).
    struct NibbleTables {
        std::array<std::uint8_t, 16> firstLow{};
        std::array<std::uint8_t, 16> firstHigh{};
        std::array<std::uint8_t, 16> secondLow{};
        std::array<std::uint8_t, 16> secondHigh{};
        std::array<std::uint8_t, 16> thirdLow{};
        std::array<std::uint8_t, 16> thirdHigh{};
    };

    std::int64_t nextScalar(const std::uint8_t* bytes, std::int64_t from, std::int64_t to, std::int64_t limit) const;
    std::int64_t nextVector(const std::uint8_t* bytes, std::int64_t from, std::int64_t to, std::int64_t limit) const;

    // For each leading pair (first << 8 | second), 1 + the index of its allowed third bytes; 0 for
    // pairs no signature begins with.
    std::vector<std::uint8_t> pairSlots_;
    std::vector<std::array<std::uint64_t, 4>> thirdBytes_;
    NibbleTables tables_;
    bool vectorised_ = false;
};

}  // namespace pelorin
