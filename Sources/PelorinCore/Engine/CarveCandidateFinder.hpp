#pragma once
// Skips the bytes of a carving window where no signature can begin, so the sweep keeps pace with
// the disk. A byte is a candidate when it and the byte after it form one of the signatures'
// leading pairs (for 00 00, only when 00 0C follow). Where the processor has 256-bit vectors, 32
// positions are classified at once with nibble lookup tables that accept a small superset of the
// pairs; each position they let through is checked against the exact pair table.

#include <array>
#include <cstdint>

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
    // Eight buckets of pairs: bit k of firstLow[n] says that bucket k holds a pair whose first byte
    // has the low nibble n, and so on for the other three tables.
    struct NibbleTables {
        std::array<std::uint8_t, 16> firstLow{};
        std::array<std::uint8_t, 16> firstHigh{};
        std::array<std::uint8_t, 16> secondLow{};
        std::array<std::uint8_t, 16> secondHigh{};
    };

    std::int64_t nextScalar(const std::uint8_t* bytes, std::int64_t from, std::int64_t to, std::int64_t limit) const;
    std::int64_t nextVector(const std::uint8_t* bytes, std::int64_t from, std::int64_t to, std::int64_t limit) const;

    std::array<std::uint64_t, 1024> pairBits_{};  // bit (first << 8 | second)
    NibbleTables tables_;
    bool vectorised_ = false;
};

}  // namespace pelorin
