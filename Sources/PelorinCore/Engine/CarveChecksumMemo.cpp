#include "PelorinCore/Engine/CarveChecksumMemo.hpp"

#include <zlib.h>

#include <algorithm>

#include "PelorinCore/Engine/FormatChecksums.hpp"

namespace pelorin {
namespace {

constexpr std::uint64_t block = 4096;
// Hashed in pieces of this many bytes when the run is extended.
constexpr std::int64_t runPiece = 262'144;
// Shorter stretches are hashed straight away and leave the run alone: a short check beside every
// long one must not make the run start again each time.
constexpr std::int64_t shortestRemembered = 65'536;

std::uint64_t alignUp(std::uint64_t offset) { return (offset + block - 1) / block * block; }

// The CRC of B from those of A and of A followed by B, B being `length` bytes long.
std::uint32_t crcOfTail(std::uint32_t whole, std::uint32_t head, std::uint64_t length) {
    return whole ^ static_cast<std::uint32_t>(::crc32_combine64(head, 0, static_cast<z_off64_t>(length)));
}

// The CRC of A followed by B, B being `length` bytes long.
std::uint32_t joined(std::uint32_t head, std::uint32_t tail, std::uint64_t length) {
    return static_cast<std::uint32_t>(::crc32_combine64(head, tail, static_cast<z_off64_t>(length)));
}

}  // namespace

std::uint64_t CarveChecksumMemo::runEnd() const {
    return anchor_ + (prefixes_.empty() ? 0 : (prefixes_.size() - 1) * block);
}

std::optional<std::uint32_t> CarveChecksumMemo::prefix(std::uint64_t boundary, const View& view) {
    while (runEnd() < boundary) {
        if (unreadablePastRun_) return std::nullopt;
        const std::uint64_t from = runEnd();
        const auto wanted = static_cast<std::int64_t>(std::min<std::uint64_t>(boundary - from, runPiece));
        const auto bytes = view(from, wanted);
        const auto whole = static_cast<std::int64_t>(bytes.size()) / static_cast<std::int64_t>(block);
        std::uint32_t crc = prefixes_.back();
        for (std::int64_t i = 0; i < whole; ++i) {
            crc = FormatChecksums::crc32(bytes.subspan(static_cast<std::size_t>(i) * block, block), crc);
            prefixes_.push_back(crc);
        }
        if (std::ssize(bytes) < wanted) unreadablePastRun_ = true;
    }
    return prefixes_[(boundary - anchor_) / block];
}

std::optional<std::uint32_t> CarveChecksumMemo::crc32(std::uint64_t offset, std::int64_t count, const View& view) {
    if (count < 1) return 0;
    const std::uint64_t end = offset + static_cast<std::uint64_t>(count);
    const std::uint64_t alignedStart = alignUp(offset);
    const std::uint64_t alignedEnd = end / block * block;
    const auto direct = [&](std::uint64_t from, std::uint64_t to, std::uint32_t crc) -> std::optional<std::uint32_t> {
        if (to <= from) return crc;
        const auto bytes = view(from, static_cast<std::int64_t>(to - from));
        if (bytes.size() != to - from) return std::nullopt;
        return FormatChecksums::crc32(bytes, crc);
    };
    if (count < shortestRemembered || alignedEnd <= alignedStart) return direct(offset, end, 0);

    // A stretch that does not begin inside the run starts a new one: the sweep moves forward, and
    // what lies before is seldom asked for again.
    if (prefixes_.empty() || alignedStart < anchor_ || alignedStart > runEnd()) {
        anchor_ = alignedStart;
        prefixes_.assign(1, 0);
        unreadablePastRun_ = false;
    }
    const auto head = direct(offset, alignedStart, 0);
    const auto before = prefix(alignedStart, view);
    const auto through = prefix(alignedEnd, view);
    if (!head || !before || !through) return std::nullopt;
    const std::uint64_t middleLength = alignedEnd - alignedStart;
    const std::uint32_t middle = crcOfTail(*through, *before, middleLength);
    return direct(alignedEnd, end, joined(*head, middle, middleLength));
}

}  // namespace pelorin
