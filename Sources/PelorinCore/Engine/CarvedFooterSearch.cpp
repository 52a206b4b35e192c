#include "PelorinCore/Engine/CarvedFooterSearch.hpp"

#include <algorithm>

#include "PelorinCore/Engine/ByteSequenceSearch.hpp"

namespace pelorin {
namespace {

constexpr std::int64_t searchPiece = 262'144;

}  // namespace

CarvedFooterSearch::Knowledge& CarvedFooterSearch::knowledgeOf(std::span<const std::uint8_t> footer,
                                                               std::uint64_t start) {
    auto known = std::find_if(known_.begin(), known_.end(),
                              [&](const Knowledge& k) { return std::ranges::equal(k.footer, footer); });
    if (known == known_.end()) {
        known_.push_back({{footer.begin(), footer.end()}, start, start, std::nullopt});
        return known_.back();
    }
    if (start < known->from || start > known->clearUntil) *known = {known->footer, start, start, std::nullopt};
    return *known;
}

std::optional<std::int64_t> CarvedFooterSearch::find(std::uint64_t start, std::int64_t limit,
                                                     std::span<const std::uint8_t> footer) {
    const auto footerLength = static_cast<std::int64_t>(footer.size());
    if (footerLength == 0 || limit < footerLength) return std::nullopt;
    const std::uint64_t end = start + static_cast<std::uint64_t>(limit);
    Knowledge& known = knowledgeOf(footer, start);
    if (known.foundAt) {
        if (*known.foundAt + static_cast<std::uint64_t>(footerLength) > end) return std::nullopt;
        return static_cast<std::int64_t>(*known.foundAt - start);
    }

    const auto pieceLength = static_cast<std::uint64_t>(footerLength + searchPiece);
    for (std::uint64_t offset = known.clearUntil; offset < end;) {
        const auto wanted = static_cast<std::int64_t>(std::min(end - offset, pieceLength));
        const auto piece = reads_.view(offset, wanted, scratch_);
        const auto n = static_cast<std::int64_t>(piece.size());
        if (n < footerLength) return std::nullopt;
        if (const std::uint8_t* hit = ByteSequenceSearch::find(piece, footer)) {
            known.foundAt = known.clearUntil = offset + static_cast<std::uint64_t>(hit - piece.data());
            return static_cast<std::int64_t>(*known.foundAt - start);
        }
        known.clearUntil = offset + static_cast<std::uint64_t>(n - footerLength + 1);
        offset += static_cast<std::uint64_t>(std::max<std::int64_t>(n - footerLength, 1));
    }
    return std::nullopt;
}

}  // namespace pelorin
