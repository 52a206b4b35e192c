#pragma once
// Reads a carved file's bytes one at a time or a few at a time, in pieces of 256 KiB, for walks
// that step through many small structures (GIF sub-blocks, FLAC frames) without a read for each.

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
        if (at < pieceAt_ || at >= pieceAt_ + std::ssize(piece_)) {
            constexpr std::int64_t pieceLength = 262'144;
            pieceAt_ = at;
            piece_ = reads_.view(start_ + static_cast<std::uint64_t>(at), std::min(pieceLength, limit_ - at), scratch_);
            if (piece_.empty()) return std::nullopt;
        }
        return piece_[static_cast<std::size_t>(at - pieceAt_)];
    }

    // `count` bytes from `at`, all of them or nothing.
    std::optional<std::vector<std::uint8_t>> bytes(std::int64_t at, std::int64_t count) {
        if (at < 0 || count < 0 || at + count > limit_) return std::nullopt;
        auto read = reads_.readBytes(start_ + static_cast<std::uint64_t>(at), count);
        if (!read || std::ssize(*read) != count) return std::nullopt;
        return read;
    }

    std::int64_t limit() const { return limit_; }

private:
    const CarveSourceReads& reads_;
    std::uint64_t start_;
    std::int64_t limit_;
    std::int64_t pieceAt_ = 0;
    std::span<const std::uint8_t> piece_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace pelorin
