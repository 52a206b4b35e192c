#pragma once
// Reads a carved file's bytes one at a time or a few at a time, in pieces, for walks that step
// through many small structures (GIF sub-blocks, FLAC frames) without a read for each. A piece is
// 4 KiB where the walk begins or moves on far, and twice the last one, up to 256 KiB, where it reads
// on from that one: a walk that soon ends, or goes on from where an earlier walk stopped, reads
// little more than it steps through.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarveSourceReads.hpp"

namespace pelorin {

class CarvedByteCursor {
public:
    // Bytes [start, start + limit) of the source.
    CarvedByteCursor(const CarveSourceReads& reads, std::uint64_t start, std::int64_t limit)
        : reads_(reads), start_(start), limit_(limit) {}

    // The byte `at` bytes from the start; nothing past the limit or where a read comes up short.
    std::optional<std::uint8_t> at(std::int64_t at) {
        if (at < 0 || at >= limit_) return std::nullopt;
        const std::int64_t pieceEnd = pieceAt_ + std::ssize(piece_);
        if (at < pieceAt_ || at >= pieceEnd) {
            constexpr std::int64_t largest = 262'144;
            const bool readingOn = !piece_.empty() && at >= pieceEnd && at - pieceEnd < pieceLength_;
            pieceLength_ = readingOn ? std::min(2 * pieceLength_, largest) : smallestPiece;
            pieceAt_ = at;
            piece_ =
                reads_.view(start_ + static_cast<std::uint64_t>(at), std::min(pieceLength_, limit_ - at), scratch_);
            if (piece_.empty()) return std::nullopt;
        }
        return piece_[static_cast<std::size_t>(at - pieceAt_)];
    }

    // `count` bytes from `at`, all of them or nothing. A few bytes come out of the pieces `at`
    // reads, so that a chain of small headers is not a read each (on a raw disk, an uncached one).
    std::optional<std::vector<std::uint8_t>> bytes(std::int64_t at, std::int64_t count) {
        if (at < 0 || count < 0 || at + count > limit_) return std::nullopt;
        if (count <= smallestPiece && this->at(at) && at + count <= pieceAt_ + std::ssize(piece_)) {
            const auto from = piece_.begin() + (at - pieceAt_);
            return std::vector<std::uint8_t>(from, from + count);
        }
        auto read = reads_.readBytes(start_ + static_cast<std::uint64_t>(at), count);
        if (!read || std::ssize(*read) != count) return std::nullopt;
        return read;
    }

    std::int64_t limit() const { return limit_; }

private:
    static constexpr std::int64_t smallestPiece = 4096;

    const CarveSourceReads& reads_;
    std::uint64_t start_;
    std::int64_t limit_;
    std::int64_t pieceAt_ = 0;
    std::int64_t pieceLength_ = 0;
    std::span<const std::uint8_t> piece_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace pelorin
