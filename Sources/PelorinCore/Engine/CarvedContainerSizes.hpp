#pragma once
// The sizes that containers state for themselves in structures further in than their first
// bytes: a Windows Media file's properties and data object, and the allocation table of an
// office compound file. Offsets and sizes are counted from the file's start.

#include <cstdint>
#include <optional>

#include "PelorinCore/Engine/CarveSourceReads.hpp"

namespace pelorin::CarvedContainerSizes {

struct StatedSize {
    // As the file states it: it may run past `available`.
    std::int64_t size = 0;
    // The bytes that were read and checked to find it, from the start.
    std::int64_t checked = 0;
};

// A header object whose children fill it exactly, then the data object; the size is the one the
// file properties state, or else the data object's end. Nothing where the header does not hold
// together or states no size (a broadcast stream).
std::optional<StatedSize> windowsMediaSize(const CarveSourceReads& reads, std::uint64_t start, std::int64_t available);

// The header's sector size and allocation table: the file runs to the last sector the table
// marks used. Nothing where the header is not a sound one or the table cannot be read.
std::optional<StatedSize> compoundFileSize(const CarveSourceReads& reads, std::uint64_t start, std::int64_t available);

}  // namespace pelorin::CarvedContainerSizes
