#include <algorithm>
#include <cstring>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t chunkHeader = 8;
constexpr std::int64_t listType = 4;
constexpr int mostChunks = 4096;
constexpr int deepestList = 4;

bool isChunkID(const std::vector<std::uint8_t>& header) {
    for (int i = 0; i < 4; ++i) {
        if (header[static_cast<std::size_t>(i)] < 0x20 || header[static_cast<std::size_t>(i)] > 0x7E) return false;
    }
    return true;
}

// A recording's frames list ("movi") holds only chunks named for a stream ("00dc", "01wb"), the
// stream indexes of large recordings ("ix00"), padding and lists of frames: other bytes that read
// as a chunk's header (another file's, past a cut) are none of its own.
bool isFrameListChunkID(const std::vector<std::uint8_t>& header) {
    const auto digit = [&](std::size_t i) { return header[i] >= '0' && header[i] <= '9'; };
    const auto lower = [&](std::size_t i) { return header[i] >= 'a' && header[i] <= 'z'; };
    if (digit(0) && digit(1) && lower(2) && lower(3)) return true;
    if (header[0] == 'i' && header[1] == 'x' && digit(2) && digit(3)) return true;
    return std::memcmp(header.data(), "JUNK", 4) == 0 || std::memcmp(header.data(), "LIST", 4) == 0;
}

struct Chain {
    // Where the content of the last chunk whose header was read begins; 0 when none was.
    std::int64_t lastContent = 0;
    std::int64_t lastEnd = 0;
    bool lastIsList = false;
    bool broken = false;
    int chunks = 0;
};

// The chunks laid end to end from `at` up to `length`; in a frames list, only a stream's.
Chain walkChain(const CarveSourceReads& reads, std::uint64_t start, std::int64_t at, std::int64_t length,
                const ChunkLayout& layout, int chunks, bool frameList = false) {
    Chain chain{0, 0, false, false, chunks};
    while (at < length) {
        const auto header = reads.readBytes(start + static_cast<std::uint64_t>(at), chunkHeader);
        bool sound = chain.chunks < mostChunks && header && std::ssize(*header) == chunkHeader && isChunkID(*header) &&
                     (!frameList || isFrameListChunkID(*header));
        std::int64_t end = 0;
        if (sound) {
            const std::int64_t size = layout.bigEndian ? RawSourceReader::readUInt32BE(*header, 4)
                                                       : RawSourceReader::readUInt32LE(*header, 4);
            end = at + size + (layout.sizeIncludesHeader ? 0 : chunkHeader);
            if (layout.sizeIncludesHeader && size < chunkHeader) sound = false;
            // A writer may leave out the pad byte of the last chunk.
            if (layout.padded && end % 2 != 0 && end != length) ++end;
            sound = sound && end <= length;
        }
        if (!sound) {
            chain.broken = true;
            break;
        }
        ++chain.chunks;
        chain.lastContent = at + chunkHeader;
        chain.lastEnd = end;
        chain.lastIsList = !layout.bigEndian && std::memcmp(header->data(), "LIST", 4) == 0;
        at = end;
    }
    return chain;
}

}  // namespace

std::optional<ChunkWalk> walkChunks(const CarveSourceReads& reads, std::uint64_t start, std::int64_t length,
                                    const ChunkLayout& layout) {
    Chain chain = walkChain(reads, start, layout.firstChunk, length, layout, 0);
    if (chain.lastContent == 0) return std::nullopt;
    ChunkWalk walk{chain.lastContent, chain.broken};
    // A list whose end is taken on its size (the frames of a recording, say) holds chunks of its
    // own, each vouched for by the header behind it: as far as those chain, its content is the
    // file's, and a picture inside a frame is no file of its own.
    for (int depth = 0; depth < deepestList && chain.lastIsList; ++depth) {
        const auto type = reads.readBytes(start + static_cast<std::uint64_t>(chain.lastContent), listType);
        const bool frameList = type && std::ssize(*type) == listType && std::memcmp(type->data(), "movi", 4) == 0;
        const Chain inner =
            walkChain(reads, start, chain.lastContent + listType, chain.lastEnd, layout, chain.chunks, frameList);
        if (inner.lastContent == 0) break;
        walk.vouchedLength = inner.lastContent;
        chain = inner;
    }
    // The last chunk's end is only where its size says; a file that begins right where its
    // content does is that content.
    walk.vouchedLength += 1;
    return walk;
}

}  // namespace pelorin::CarvedFormatWalks
