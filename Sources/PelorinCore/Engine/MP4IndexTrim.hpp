#pragma once
// Cutting a grafted `moov` index to the media a rebuilt recording really holds. A reference clip
// describes its own length; a recording cut short, or shorter than the reference, holds fewer
// samples, and an index that names samples past the end of the file makes players read bytes that
// are not there. Each track keeps the samples whose bytes lie wholly inside the payload, its
// tables (sizes, chunks, times, sync samples) are cut to them and the durations follow.

#include <cstdint>
#include <optional>

#include "PelorinCore/Engine/MediaRepairFiles.hpp"

namespace pelorin::mediarepair {

struct IndexTrim {
    std::int64_t keptSamples = 0;   // of every track together
    std::int64_t indexedSamples = 0;
    double seconds = 0;  // of the longest track, after the cut
    // Where the last byte of any sample kept lies, and the largest sample kept.
    std::uint64_t indexedEnd = 0;
    std::uint64_t largestSample = 0;
};

// `moov` is the whole box with offsets that already point into the rebuilt file, whose payload
// ends at `payloadEnd`. Nothing (and `moov` untouched) when the index uses forms this cut does
// not read: compact sample sizes, tables shorter than their counts. Boxes the cut rewrites get the
// plain 32-bit size form.
std::optional<IndexTrim> trimIndexToPayload(Bytes& moov, std::uint64_t payloadEnd);

}  // namespace pelorin::mediarepair
