#include <algorithm>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/ZstandardFrameDecoder.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using Outcome = ZstandardFrameDecoder::Outcome;

constexpr std::int64_t magic = 4;
constexpr std::uint32_t frameMagic = 0xFD2FB528;
constexpr std::uint32_t skippableMagic = 0x184D2A50;  // and the fifteen values after it
constexpr std::int64_t skippableHeader = 8;
constexpr std::int64_t blockHeader = 3;
constexpr std::int64_t checksum = 4;
constexpr std::int64_t largestBlock = 128 * 1024;
constexpr std::uint8_t reservedBit = 0x08;
constexpr std::uint8_t checksumFlag = 0x04;
constexpr int rawBlock = 0;
constexpr int repeatedByte = 1;
constexpr int compressedBlock = 2;
constexpr int reservedBlockType = 3;
constexpr std::int64_t dictionaryIDLengths[] = {0, 1, 2, 4};

std::optional<std::uint32_t> word(const Walk& walk, std::int64_t at) {
    if (at + 4 > walk.limit) return std::nullopt;
    const auto bytes = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(at), 4);
    if (!bytes || bytes->size() != 4) return std::nullopt;
    return RawSourceReader::readUInt32LE(*bytes, 0);
}

// Past the skippable frames (metadata another tool put before or between frames) from `at`, when a
// frame follows them; nothing else.
std::optional<std::int64_t> pastSkippableFrames(const Walk& walk, std::int64_t at) {
    for (;;) {
        const auto found = word(walk, at);
        if (!found) return std::nullopt;
        if (*found == frameMagic) return at;
        if ((*found & 0xFFFFFFF0) != skippableMagic) return std::nullopt;
        const auto size = word(walk, at + magic);
        if (!size || *size > walk.limit - at - skippableHeader) return std::nullopt;
        at += skippableHeader + *size;
    }
}

struct Block {
    bool last = false;
    int type = rawBlock;
    std::int64_t content = 0;  // bytes after the block's header
};

// The block header in `bytes`; nothing when it is no block's: a reserved type, a size over 128 KiB,
// or an empty block that is not the frame's last (no encoder writes one, while three zero bytes of
// cleared space read as one).
std::optional<Block> blockOf(std::span<const std::uint8_t> bytes) {
    const std::uint32_t field = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
    const Block block{(field & 1) != 0, static_cast<int>(field >> 1 & 3), field >> 3};
    if (block.type == reservedBlockType || block.content > largestBlock) return std::nullopt;
    if (block.content == 0 && (block.type != rawBlock || !block.last)) return std::nullopt;
    return Block{block.last, block.type, block.type == repeatedByte ? 1 : block.content};
}

struct FrameHeader {
    std::int64_t firstBlock = 0;
    // A checksum of the content ends the frame, or the header states the content's size: either
    // proves, once the frame decodes to it, that every block before was the frame's.
    bool hasChecksum = false;
    bool statesContentSize = false;
};

// The header of the frame at `at`, whose first block header must be sound too; nothing else.
std::optional<FrameHeader> frameHeaderAt(const Walk& walk, std::int64_t at) {
    const auto head = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(at), magic + 1);
    if (!head || std::ssize(*head) != magic + 1) return std::nullopt;
    const std::uint8_t descriptor = (*head)[magic];
    if ((descriptor & reservedBit) != 0) return std::nullopt;
    const bool singleSegment = (descriptor & 0x20) != 0;
    const int sizeFlag = descriptor >> 6;
    const std::int64_t contentSizeLength = sizeFlag == 0 ? (singleSegment ? 1 : 0) : std::int64_t{1} << sizeFlag;
    const FrameHeader header{
        at + magic + 1 + (singleSegment ? 0 : 1) + dictionaryIDLengths[descriptor & 3] + contentSizeLength,
        (descriptor & checksumFlag) != 0, contentSizeLength > 0};
    if (header.firstBlock + blockHeader > walk.limit) return std::nullopt;
    const auto block = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(header.firstBlock), blockHeader);
    if (!block || std::ssize(*block) != blockHeader || !blockOf(*block)) return std::nullopt;
    return header;
}

struct Frame {
    std::int64_t end = 0;      // as far as its blocks chain
    std::int64_t checked = 0;  // up to the end of the last block that decoding proved the frame's
    bool whole = false;
};

// The blocks of the frame at `at`, each decoded as it is reached. A raw or repeated-byte block
// decodes whatever it holds, so it is the frame's only by what follows it: a compressed block that
// decodes, or the frame's checksum or stated content size. A frame whose descriptor asks for too
// large a window is walked by its block headers alone and proves nothing.
Frame walkFrame(const Walk& walk, std::int64_t at, const FrameHeader& header) {
    ZstandardFrameDecoder decoder;
    bool decoding = true;
    std::int64_t fed = at;
    std::vector<std::uint8_t> scratch;
    // Feeds the bytes up to `until`: whether they decode as the frame's, to the outcome wanted.
    const auto decodesUpTo = [&](std::int64_t until, Outcome wanted) {
        if (!decoding) return true;
        const auto bytes = walk.reads.view(walk.start + static_cast<std::uint64_t>(fed), until - fed, scratch);
        if (std::ssize(bytes) != until - fed) return false;
        fed = until;
        const Outcome outcome = decoder.feed(bytes);
        if (outcome == Outcome::refused) decoding = false;
        return outcome == wanted || outcome == Outcome::refused;
    };
    // The frame's header (and the skippable frames before it) were read and checked.
    Frame frame{header.firstBlock, header.firstBlock, false};
    for (std::int64_t blockAt = header.firstBlock;;) {
        if (blockAt + blockHeader > walk.limit) return frame;
        const auto bytes = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(blockAt), blockHeader);
        if (!bytes || std::ssize(*bytes) != blockHeader) return frame;
        const auto block = blockOf(*bytes);
        if (!block) return frame;
        const std::int64_t end = blockAt + blockHeader + block->content;
        const bool endsFrame = block->last && !header.hasChecksum;
        // A block that does not decode was cut or overwritten: what survived of it is the frame's
        // as far as its size says, though nothing vouches for it.
        frame.end = std::min(end, walk.limit);
        if (end > walk.limit || !decodesUpTo(end, endsFrame ? Outcome::finished : Outcome::decoded)) return frame;
        if (decoding && block->type == compressedBlock) frame.checked = end;
        if (block->last) break;
        blockAt = end;
    }
    if (header.hasChecksum) {
        const std::int64_t end = frame.end + checksum;
        if (end > walk.limit || !decodesUpTo(end, Outcome::finished)) return frame;
        frame.end = end;
    }
    frame.whole = true;
    if (decoding && (header.hasChecksum || header.statesContentSize)) frame.checked = frame.end;
    return frame;
}

}  // namespace

// A file of one or more frames. A frame is a header (the descriptor says which fields follow),
// blocks, each with a header that gives its size and whether it is the last, and a checksum when
// the descriptor says so. Skippable frames before a frame (where a parallel compressor notes the
// frame's size) are the file's too; a frame that follows a whole frame directly is taken as the
// next file, since nothing tells a second file from a second frame.
std::optional<StructureEnd> walkZstandard(const Walk& walk) {
    auto frameAt = pastSkippableFrames(walk, 0);
    if (!frameAt) return std::nullopt;
    auto header = frameHeaderAt(walk, *frameAt);
    if (!header) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, header->firstBlock + blockHeader, false};

    StructureEnd file;
    for (;;) {
        const Frame frame = walkFrame(walk, *frameAt, *header);
        if (!frame.whole) {
            // A later frame that does not hold together is the next file's, cut.
            if (file.whole) return file;
            return StructureEnd{frame.end, frame.checked, false};
        }
        file = StructureEnd{frame.end, frame.checked, true};
        frameAt = pastSkippableFrames(walk, frame.end);
        if (!frameAt || *frameAt == frame.end) return file;
        header = frameHeaderAt(walk, *frameAt);
        if (!header) return file;
    }
}

}  // namespace pelorin::CarvedStreamWalks
