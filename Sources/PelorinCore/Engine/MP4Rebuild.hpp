#pragma once
// Rebuilding a recording whose `moov` index was never written: its media payload goes into a fresh
// `mdat` box and the `moov` of a healthy reference clip from the same camera follows it, with its
// chunk offsets shifted to the payload's new position.

#include <cstdint>
#include <limits>
#include <optional>

#include "PelorinCore/Engine/MediaRepairFiles.hpp"

namespace pelorin::mediarepair {

struct RebuiltRecording {
    RepairedContent content;
    // The payload's bytes past the end of the index's last sample, when the reference's index
    // describes less than the recording holds (more than a torn last sample): they do not play.
    std::uint64_t unindexedBytes = 0;
};

// A payload whose box would be larger than `largestPlainBox` gets the 64-bit box size form.
// Absent when the reference has no `moov` box.
std::optional<RebuiltRecording> rebuildTruncatedMP4(
    const Bytes& damaged, const Bytes& reference,
    std::uint64_t largestPlainBox = std::numeric_limits<std::uint32_t>::max());

}  // namespace pelorin::mediarepair
