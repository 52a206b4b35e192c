#pragma once
// Rebuilding a recording whose `moov` index was never written: its media payload goes into a fresh
// `mdat` box and the `moov` of a healthy reference clip from the same camera follows it, with its
// chunk offsets shifted to the payload's new position.

#include <cstdint>
#include <limits>
#include <optional>

#include "PelorinCore/Engine/MediaRepairFiles.hpp"

namespace pelorin::mediarepair {

// A payload whose box would be larger than `largestPlainBox` gets the 64-bit box size form.
// Absent when the reference has no `moov` box.
std::optional<RepairedContent> rebuildTruncatedMP4(
    const Bytes& damaged, const Bytes& reference,
    std::uint64_t largestPlainBox = std::numeric_limits<std::uint32_t>::max());

}  // namespace pelorin::mediarepair
