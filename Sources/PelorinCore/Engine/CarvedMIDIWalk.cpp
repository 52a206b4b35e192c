/*
 * Sizes a MIDI file by checking its header, then hopping from chunk to chunk; the result pairs how
 * far the file reaches with how far its bytes were confirmed, and says whether every track was
 * found whole.
 */
#include <algorithm>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t headerChunk = 14;
constexpr std::int64_t chunkHeader = 8;

bool isChunkType(const std::vector<std::uint8_t>& head) {
    return std::all_of(head.begin(), head.begin() + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

// The header chunk names how many tracks follow; each track chunk ends with an end-of-track event,
// and chunks of other types between them are stepped over by their lengths.
std::optional<StructureEnd> walkMIDI(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto header = cursor.bytes(0, headerChunk);
    if (!header) return std::nullopt;
    const std::uint16_t format = RawSourceReader::readUInt16BE(*header, 8);
    const std::int64_t tracks = RawSourceReader::readUInt16BE(*header, 10);
    // Format 0 holds a single track, so format 0 with a count of 2 is refused, as is a count of
    // zero in any format.
    if (format > 2 || tracks == 0 || (format == 0 && tracks != 1)) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, headerChunk, false};

    std::int64_t at = headerChunk;
    for (std::int64_t found = 0; found < tracks;) {
        const auto head = cursor.bytes(at, chunkHeader);
        if (!head || !isChunkType(*head)) return StructureEnd{walk.limit, at, false};
        // The sum is 64-bit, so a length near 4 GiB cannot wrap; a chunk at 14 of length 20 ends
        // at 42.
        const std::int64_t end = at + chunkHeader + RawSourceReader::readUInt32BE(*head, 4);
        if (end > walk.limit) return StructureEnd{walk.limit, at + chunkHeader, false};
        if (std::equal(head->begin(), head->begin() + 4, "MTrk")) {
            const auto last = cursor.bytes(end - 3, 3);
            // A length under 3 would put the marker inside the chunk's own head: at 14 with length
            // 2, 21 is below 22.
            if (end - 3 < at + chunkHeader || !last || (*last)[0] != 0xFF || (*last)[1] != 0x2F || (*last)[2] != 0) {
                return StructureEnd{end, at + chunkHeader, false};
            }
            ++found;
        }
        at = end;
    }
    return StructureEnd{at, at, true};
}

}  // namespace pelorin::CarvedStreamWalks
