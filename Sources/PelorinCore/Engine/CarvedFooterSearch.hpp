#pragma once
// Finds the first footer after a carving candidate's start. Candidates that are rejected after the
// search (a ZIP of a category that is not wanted, say) are followed by more candidates inside the
// same bytes, one per member, so the search remembers, per footer, the stretch it already found
// free of the footer and where the next footer lies, and never reads those bytes again.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarveSourceReads.hpp"

namespace pelorin {

class CarvedFooterSearch {
public:
    explicit CarvedFooterSearch(const CarveSourceReads& reads) : reads_(reads) {}

    // The offset from `start` of the first footer that lies wholly within `limit` bytes from
    // `start`; nothing when there is none, or when a read fails or comes up short before one is
    // found. The bytes are read in pieces of about 256 KiB that overlap by the footer's length.
    std::optional<std::int64_t> find(std::uint64_t start, std::int64_t limit, std::span<const std::uint8_t> footer);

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

    const CarveSourceReads& reads_;
    std::vector<Knowledge> known_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace pelorin
