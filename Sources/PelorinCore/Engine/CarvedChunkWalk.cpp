#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t chunkHeader = 8;
constexpr int mostChunks = 4096;

bool isChunkID(const std::vector<std::uint8_t>& header) {
    for (int i = 0; i < 4; ++i) {
        if (header[static_cast<std::size_t>(i)] < 0x20 || header[static_cast<std::size_t>(i)] > 0x7E) return false;
    }
    return true;
}

}  // namespace

std::optional<ChunkWalk> walkChunks(const CarveSourceReads& reads, std::uint64_t start, std::int64_t length,
                                    const ChunkLayout& layout) {
    ChunkWalk walk;
    std::int64_t at = layout.firstChunk;
    std::int64_t content = 0;  // of the last chunk whose header was read
    for (int chunks = 0; at < length; ++chunks) {
        const auto header = reads.readBytes(start + static_cast<std::uint64_t>(at), chunkHeader);
        bool sound = chunks < mostChunks && header && std::ssize(*header) == chunkHeader && isChunkID(*header);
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
            if (chunks == 0) return std::nullopt;
            walk.chainBroken = true;
            break;
        }
        content = at + chunkHeader;
        at = end;
    }
    // The last chunk's end is only where its size says; a file that begins right where its
    // content does is that content.
    walk.vouchedLength = content == 0 ? layout.firstChunk : content + 1;
    return walk;
}

}  // namespace pelorin::CarvedFormatWalks
