#include "PelorinCore/Engine/CarvedFooterSearch.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "PelorinCore/Engine/ByteSequenceSearch.hpp"
#include "PelorinCore/Engine/CarveCandidateFinder.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {
namespace {

constexpr std::int64_t searchPiece = 262'144;
constexpr std::int64_t firstHeaderPiece = 16'384;
// What a read that fails costs the search at least, as it costs the sweep.
constexpr std::uint64_t unreadableStep = 4096;
// The longest look a signature takes from the file's first byte (an "ftyp" box's brand, a
// 16-byte header).
constexpr std::int64_t headerProbe = 32;
constexpr std::int64_t ftypBoxLead = 4;

std::set<RescueFileCategory> everyCategory() {
    const auto& all = allCases(host::Tag<RescueFileCategory>{});
    return {all.begin(), all.end()};
}

}  // namespace

CarvedFooterSearch::CarvedFooterSearch(const CarveSourceReads& reads)
    : reads_(reads), everySignature_(FileSignatureCatalog::allSignatures(), everyCategory()) {}

std::optional<std::uint64_t> CarvedFooterSearch::nextFileHeader(std::uint64_t from, std::uint64_t end,
                                                                const Validates& validates) {
    const auto& finder = CarveCandidateFinder::shared();
    // The next file is often near: pieces start small and grow, so that a search that ends early
    // reads little more than it looked at.
    std::int64_t piece = firstHeaderPiece;
    searched_.beginAt(from);
    std::uint64_t readableFrom = 0;  // no piece reaches back before it
    for (std::uint64_t offset = from; offset < end; piece = std::min(2 * piece, searchPiece)) {
        // A piece holds the starts [offset, offset + span), the box size before an "ftyp" at the
        // first of them, and what the signatures look at after the last.
        const auto back = static_cast<std::int64_t>(std::min<std::uint64_t>(offset - readableFrom, ftypBoxLead));
        const auto span = static_cast<std::int64_t>(std::min<std::uint64_t>(end - offset, piece));
        const std::int64_t wanted = back + span + ftypBoxLead + headerProbe;
        const auto piece = reads_.view(offset - static_cast<std::uint64_t>(back), wanted, headerScratch_);
        const auto n = static_cast<std::int64_t>(piece.size());
        const std::int64_t lastLook = std::min(n, back + span + ftypBoxLead);
        for (std::int64_t at = finder.next(piece.data(), back, lastLook, n); at < lastLook;
             at = finder.next(piece.data(), at + 1, lastLook, n)) {
            const std::uint64_t candidate = offset + static_cast<std::uint64_t>(at - back);
            // In a short piece the finder sees less behind the last positions than the sweep may.
            if (at < back + span && n == wanted) searched_.note(candidate);
            const auto hit = CarveSignatureMatcher::match(piece.data(), at, n, everySignature_);
            if (!hit || at - hit->lead < back || at - hit->lead >= back + span) continue;
            const std::uint64_t position = offset + static_cast<std::uint64_t>(at - hit->lead - back);
            if (!opensStreamData(position) && validates(*hit->spec, position)) {
                const std::uint64_t stop = std::min(candidate, offset + static_cast<std::uint64_t>(span));
                if (n == wanted) searched_.coverUntil(stop);
                searched_.endAt(stop);
                return position;
            }
        }
        if (n < wanted) {
            // The source ended behind the bytes searched, or a block in them cannot be read: that
            // block alone is lost, and the search goes on behind it. The sweep is led no further
            // than to it, as no position past it was noted.
            const std::uint64_t unreadable = offset - static_cast<std::uint64_t>(back) + static_cast<std::uint64_t>(n);
            if (unreadable >= offset + static_cast<std::uint64_t>(span)) return std::nullopt;
            // Right behind the block, another: an unreadable region, or a medium that went away.
            if (offset == readableFrom && unreadable <= offset) return std::nullopt;
            offset = readableFrom = (unreadable / unreadableStep + 1) * unreadableStep;
            searched_.beginAt(offset);
            continue;
        }
        offset += static_cast<std::uint64_t>(span);
        searched_.coverUntil(offset);
    }
    return std::nullopt;
}

bool CarvedFooterSearch::opensStreamData(std::uint64_t offset) const {
    constexpr std::int64_t look = 8;  // "stream" and CR LF
    if (offset < static_cast<std::uint64_t>(look)) return false;
    const auto before = reads_.readBytes(offset - look, look);
    if (!before || std::ssize(*before) != look) return false;
    const std::string_view text(reinterpret_cast<const char*>(before->data()), before->size());
    return text.ends_with("stream\n") || text.ends_with("stream\r\n");
}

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
