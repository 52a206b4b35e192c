#pragma once
// Finds the first footer after a carving candidate's start, and the first header of another file
// after it, which no end found by searching may pass. Candidates that are rejected after the
// search (a ZIP of a category that is not wanted, say) are followed by more candidates inside the
// same bytes, one per member, so the search remembers, per footer and for the headers, the
// stretch it already found free of them and where the next one lies, and never reads those bytes
// again.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"
#include "PelorinCore/Engine/CarveSourceReads.hpp"

namespace pelorin {

class CarvedFooterSearch {
public:
    explicit CarvedFooterSearch(const CarveSourceReads& reads);

    // The offset from `start` of the first footer that lies wholly within `limit` bytes from
    // `start`; nothing when there is none, or when a read fails or comes up short before one is
    // found. The bytes are read in pieces of about 256 KiB that overlap by the footer's length.
    std::optional<std::int64_t> find(std::uint64_t start, std::int64_t limit, std::span<const std::uint8_t> footer);

    // The offset from `start` of the first place within `limit` bytes after it where another file
    // begins: a signature of the catalogue (of any category) at the start of a 512-byte sector of
    // the source, as files on a volume begin, unless it opens the data of a PDF stream (an
    // embedded picture or font). Nothing when there is none or a read comes up short.
    std::optional<std::int64_t> nextFileHeader(std::uint64_t start, std::int64_t limit);

private:
    // What the searches so far learned of one footer: no footer begins in [from, clearUntil), and
    // when `foundAt` is given, one begins there (at clearUntil).
    struct Knowledge {
        std::vector<std::uint8_t> footer;
        std::uint64_t from = 0;
        std::uint64_t clearUntil = 0;
        std::optional<std::uint64_t> foundAt;
    };

    Knowledge& knowledgeOf(std::span<const std::uint8_t> footer, std::uint64_t start);
    // Whether the header at `offset` is the data of a PDF stream: "stream" and its line end just before.
    bool opensStreamData(std::uint64_t offset) const;

    const CarveSourceReads& reads_;
    const CarveSignatureMatcher::ActiveSignatures everySignature_;
    // Sector starts in (from, clearUntil) hold no header; `foundAt`, when given, holds one.
    Knowledge headers_;
    std::vector<Knowledge> known_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace pelorin
