#pragma once
// The element heads of an EBML file (a Matroska or WebM recording) and the tracks its segment
// lists, which the blocks of its clusters name: a block naming no track of the recording is not its
// own but bytes that read as one (another file's, where a recording was cut inside a block's head).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"

namespace pelorin::CarvedStreamWalks {

// The longest head an element may have: an ID of 4 bytes and a size of 8.
constexpr std::int64_t longestElementHead = 12;

struct EBMLElement {
    std::uint32_t id = 0;
    std::int64_t contentAt = 0;
    std::optional<std::int64_t> size;  // nothing: unknown, to the end of the parent
};

// The element whose head `head` holds, standing at `at`; nothing when its ID or size is no element's.
std::optional<EBMLElement> ebmlElementAt(std::span<const std::uint8_t> head, std::int64_t at);

// A number of the variable length EBML uses for sizes and a block's track, its length marker taken
// off, and its length; nothing when its first byte marks none.
struct EBMLNumber {
    std::uint64_t value = 0;
    int length = 0;
};
std::optional<EBMLNumber> ebmlNumberAt(std::span<const std::uint8_t> bytes);

class MatroskaTracks {
public:
    // The tracks of the segment whose content runs from `from` to `end` (counted as the cursor
    // counts), read from its Tracks element among the few elements before its first cluster. None
    // where it has none there, or one longer than any muxer writes.
    static MatroskaTracks read(CarvedByteCursor& cursor, std::int64_t from, std::int64_t end);

    // Whether a block may name the track: any, where the segment listed none.
    bool holds(std::uint64_t number) const;
    // Whether the track's frames are pictures of their own (motion JPEG).
    bool picturesOfTheirOwn(std::uint64_t number) const;

private:
    struct Track {
        std::uint64_t number = 0;
        bool picturesOfTheirOwn = false;
    };
    std::vector<Track> tracks_;
};

}  // namespace pelorin::CarvedStreamWalks
