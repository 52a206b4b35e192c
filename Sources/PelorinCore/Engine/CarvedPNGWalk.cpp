/*
 * Finds the end of a PNG by stepping from chunk to chunk, each accepted only once its length, type
 * and CRC have passed. The position moves on after those checks, so when the walk breaks off it
 * vouches for the chunks before that position and no more. A failure in the first chunk means that
 * no PNG begins here, while a later one means that the file was cut.
 */
#include <algorithm>
#include <cstring>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t signature = 8;
constexpr std::int64_t chunkHeader = 8;
constexpr std::int64_t chunkCRC = 4;
constexpr std::int64_t headerChunkLength = 13;
constexpr std::int64_t largestChunk = 0x7FFFFFFF;

bool isChunkType(const std::uint8_t* type) {
    return std::all_of(type, type + 4, [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

}  // namespace

// Chunks, each with its length, type and a CRC-32 over type and data, from IHDR to IEND.
std::optional<StructureEnd> walkPNG(const Walk& walk) {
    std::int64_t at = signature;
    for (int chunks = 0;; ++chunks) {
        const auto header = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(at), chunkHeader);
        const bool readable = header && std::ssize(*header) == chunkHeader;
        const std::int64_t length = readable ? RawSourceReader::readUInt32BE(*header, 0) : 0;
        // The first chunk must be IHDR with 13 bytes of data, so it ends at 8 + 8 + 13 + 4 = 33.
        const bool sound = readable && length <= largestChunk && isChunkType(header->data() + 4) &&
                           (chunks > 0 || (length == headerChunkLength && std::memcmp(header->data() + 4, "IHDR", 4) == 0));
        const std::int64_t end = at + chunkHeader + length + chunkCRC;
        if (!sound || end > walk.limit) {
            if (chunks == 0) return std::nullopt;
            // A sound header whose chunk runs past the limit gives the file everything up to the
            // limit; a bad header ends it where that header stands.
            return StructureEnd{sound ? walk.limit : at, at, false};
        }
        const auto typeAt = walk.start + static_cast<std::uint64_t>(at + 4);
        const auto crc = walk.reads.crc32(typeAt, 4 + length);
        const auto stored = walk.reads.readBytes(typeAt + static_cast<std::uint64_t>(4 + length), chunkCRC);
        if (!crc || !stored || std::ssize(*stored) != chunkCRC || *crc != RawSourceReader::readUInt32BE(*stored, 0)) {
            if (chunks == 0) return std::nullopt;
            // Cut inside this chunk: what survived of it may still be read.
            return StructureEnd{end, at, false};
        }
        if (walk.headerOnly) return StructureEnd{walk.limit, end, false};
        if (std::memcmp(header->data() + 4, "IEND", 4) == 0) return StructureEnd{end, end, true};
        at = end;
    }
}

}  // namespace pelorin::CarvedStreamWalks
