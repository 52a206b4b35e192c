#pragma once
// The two structure walks that give a carved file its exact end: the JPEG marker chain and the
// box chain of ISO base media files (MP4, MOV, HEIC and their kin). Offsets and lengths are
// counted from the candidate's start; the walks read only through the scan's source reads.

#include <cstdint>
#include <optional>

#include "PelorinCore/Engine/CarveSourceReads.hpp"
#include "PelorinCore/Engine/CarvedFooterSearch.hpp"

namespace pelorin::CarvedFormatWalks {

struct JPEGEnd {
    std::int64_t length = 0;
    bool reachedTrueEOI = true;
    // APP1 segments (where EXIF data and their thumbnails live) passed before the end was found.
    std::int64_t skippedEXIFSegments = 0;
};

// Follows the markers from SOI to EOI within `maxLength` bytes, stepping over every segment and
// through the entropy-coded data; nothing when the chain runs out of bytes or is malformed before
// an end is found. Where a marker was expected but none stands, the first FF D9 after that point
// ends the file.
std::optional<JPEGEnd> walkJPEGEndOffset(const CarveSourceReads& reads, CarvedFooterSearch& footers,
                                         std::uint64_t startOffset, std::int64_t maxLength);

struct BoxWalk {
    std::int64_t totalBytes = 0;
    bool hasMoovOrMeta = false;
};

// Adds up the top-level boxes of known types that fit within `maxLength` bytes, at most 128 of
// them; the walk stops at the first box that is unknown, malformed or does not fit.
BoxWalk walkISOBMFFBoxes(const CarveSourceReads& reads, std::uint64_t startOffset, std::int64_t maxLength);

}  // namespace pelorin::CarvedFormatWalks
