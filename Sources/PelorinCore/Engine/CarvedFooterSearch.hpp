#pragma once
// Finds the first footer after a carving candidate's start, and the first place after it where
// another file begins, which no end that the file's own structure does not vouch for may pass.
// Candidates that are rejected after the footer search (a ZIP of a category that is not wanted,
// say) are followed by more candidates inside the same bytes, one per member, so the search
// remembers, per footer, the stretch it already found free of it and where the next one lies, and
// never reads those bytes again.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarveSearchedStretch.hpp"
#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"
#include "PelorinCore/Engine/CarveSourceReads.hpp"
#include "PelorinCore/Models/FileSignatureSpec.hpp"

namespace pelorin {

class CarvedFooterSearch {
public:
    explicit CarvedFooterSearch(const CarveSourceReads& reads);

    // The offset from `start` of the first footer that lies wholly within `limit` bytes from
    // `start`; nothing when there is none, or when a read fails or comes up short before one is
    // found. The bytes are read in pieces of about 256 KiB that overlap by the footer's length.
    std::optional<std::int64_t> find(std::uint64_t start, std::int64_t limit, std::span<const std::uint8_t> footer);

    // Whether a file of the row's format really begins at the offset, by its own structure.
    using Validates = std::function<bool(const FileSignatureSpec& spec, std::uint64_t offset)>;

    // The first offset in [from, end) of the source where another file begins: a signature of the
    // catalogue (of any category), at any byte, whose file `validates`, unless it opens the data
    // of a PDF stream (an embedded picture or font). Nothing when there is none or a read comes up
    // short. `validates` must not search for headers itself.
    std::optional<std::uint64_t> nextFileHeader(std::uint64_t from, std::uint64_t end, const Validates& validates);
    // Where the last of these searches let the candidate finder stop, for the sweep that goes
    // through the same bytes next.
    const CarveSearchedStretch& searched() const { return searched_; }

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
    std::vector<Knowledge> known_;
    CarveSearchedStretch searched_;
    std::vector<std::uint8_t> scratch_;
    // Apart from `scratch_`, which the footer searches of the validations reuse.
    std::vector<std::uint8_t> headerScratch_;
};

}  // namespace pelorin
