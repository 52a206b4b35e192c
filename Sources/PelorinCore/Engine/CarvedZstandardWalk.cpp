#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Engine/ZstandardFrameDecoder.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using Outcome = ZstandardFrameDecoder::Outcome;

constexpr std::int64_t magic = 4;
constexpr std::uint32_t frameMagic = 0xFD2FB528;
constexpr std::uint32_t skippableMagic = 0x184D2A50;  // and the fifteen values after it
constexpr std::uint32_t seekTableMagic = 0x184D2A5E;
constexpr std::uint32_t seekTableFooterMagic = 0x8F92EAB1;
constexpr std::uint32_t parallelNoteSize = 4;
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
// frame follows them; nothing else. Their chain goes the same way from the same frame, so a walk
// that reaches one an earlier walk stood on goes on from where that one stopped.
std::optional<std::int64_t> pastSkippableFrames(const Walk& walk, std::int64_t at) {
    constexpr auto chain = CarveChainMemo::Chain::zstandardSkippableFrames;
    const auto absolute = [&](std::int64_t offset) { return walk.start + static_cast<std::uint64_t>(offset); };
    CarveChainMemo::Trail trail(walk.reads.chains(), chain);
    for (;;) {
        while (const auto known = trail.goOnFrom(absolute(at), absolute(walk.limit))) {
            at = static_cast<std::int64_t>(known->at - walk.start);
        }
        trail.pass(absolute(at));
        const auto found = word(walk, at);
        const auto size = found && (*found & 0xFFFFFFF0) == skippableMagic ? word(walk, at + magic) : std::nullopt;
        if (!size || *size > walk.limit - at - skippableHeader) {
            trail.stop({.at = absolute(at)});
            if (found == frameMagic) return at;
            return std::nullopt;
        }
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
    // A checksum of the content ends the frame: once the frame decodes to it, it proves that every
    // block before was the frame's. A stated content size proves nothing of the kind, since a raw
    // block decodes to its size whatever bytes it holds.
    bool hasChecksum = false;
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
        (descriptor & checksumFlag) != 0};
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
// decodes, or the frame's checksum. A frame whose descriptor asks for too large a window is walked
// by its block headers alone and proves nothing. Where the walk of another frame stood on a block
// before (a crafted medium puts a frame header every few KiB whose blocks all join one chain), it
// goes on by block headers alone from where that walk stopped, checking nothing further: that
// walk's decoding began elsewhere and vouches for nothing here.
Frame walkFrame(const Walk& walk, std::int64_t at, const FrameHeader& header) {
    constexpr auto chain = CarveChainMemo::Chain::zstandardBlocks;
    const auto absolute = [&](std::int64_t offset) { return walk.start + static_cast<std::uint64_t>(offset); };
    ZstandardFrameDecoder decoder;
    bool decoding = true;
    std::int64_t fed = at;
    std::vector<std::uint8_t> scratch;
    // Feeds the bytes up to `until`: whether they decode as the frame's, to the outcome wanted.
    const auto decodesUpTo = [&](std::int64_t until, Outcome wanted) {
        if (!decoding) return true;
        const auto bytes = walk.reads.view(absolute(fed), until - fed, scratch);
        if (std::ssize(bytes) != until - fed) return false;
        fed = until;
        const Outcome outcome = decoder.feed(bytes);
        if (outcome == Outcome::refused) decoding = false;
        return outcome == wanted || outcome == Outcome::refused;
    };
    CarveChainMemo::Trail trail(walk.reads.chains(), chain);
    const std::uint64_t origin = absolute(at);
    std::int64_t blockAt = header.firstBlock;
    // The frame's header (and the skippable frames before it) were read and checked.
    Frame frame{header.firstBlock, header.firstBlock, false};
    // How far the blocks before the last compressed one that decoded were checked: a frame that
    // breaks off behind that block may have been cut inside it, since a compressed block whose last
    // bytes are another file's can still decode (only a checksum would tell).
    std::int64_t checkedBeforeLast = frame.checked;
    // Only a frame that leaves bytes unchecked leaves a trail: later walks stand on no others.
    const auto stop = [&] {
        if (!frame.whole) frame.checked = checkedBeforeLast;
        if (frame.checked < frame.end) trail.stop({.at = absolute(blockAt), .origin = origin});
        return frame;
    };
    for (;;) {
        for (auto known = trail.goOnFrom(absolute(blockAt), absolute(walk.limit)); known && known->origin != origin;
             known = trail.goOnFrom(absolute(blockAt), absolute(walk.limit))) {
            blockAt = frame.end = static_cast<std::int64_t>(known->at - walk.start);
            decoding = false;
        }
        trail.pass(absolute(blockAt));
        if (blockAt + blockHeader > walk.limit) return stop();
        const auto bytes = walk.reads.readBytes(absolute(blockAt), blockHeader);
        if (!bytes || std::ssize(*bytes) != blockHeader) return stop();
        const auto block = blockOf(*bytes);
        if (!block) return stop();
        const std::int64_t end = blockAt + blockHeader + block->content;
        const bool endsFrame = block->last && !header.hasChecksum;
        // A block that does not decode was cut or overwritten: what survived of it is the frame's
        // as far as its size says, though nothing vouches for it.
        frame.end = std::min(end, walk.limit);
        if (end > walk.limit || !decodesUpTo(end, endsFrame ? Outcome::finished : Outcome::decoded)) return stop();
        if (decoding && block->type == compressedBlock) {
            checkedBeforeLast = std::exchange(frame.checked, end);
        }
        if (block->last) break;
        blockAt = end;
    }
    if (header.hasChecksum) {
        const std::int64_t end = frame.end + checksum;
        if (end > walk.limit || !decodesUpTo(end, Outcome::finished)) return stop();
        frame.end = end;
        if (decoding) frame.checked = end;
    }
    frame.whole = true;
    return stop();
}

// Whether the seek table at `at` (a skippable frame of its own magic, entries of each frame's
// compressed and decompressed size and, by its descriptor, checksum, then the frame count, the
// descriptor and a magic number) lists exactly the frames walked; where it ends if so.
std::optional<std::int64_t> pastSeekTable(const Walk& walk, std::int64_t at, const std::vector<std::int64_t>& frames) {
    const auto found = word(walk, at);
    const auto size = word(walk, at + magic);
    if (found != seekTableMagic || !size) return std::nullopt;
    constexpr std::int64_t footer = 9;
    const auto count = static_cast<std::int64_t>(frames.size());
    const std::int64_t end = at + skippableHeader + *size;
    if (end > walk.limit || (*size != count * 8 + footer && *size != count * 12 + footer)) return std::nullopt;
    const auto table = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(at + skippableHeader), *size);
    if (!table || std::ssize(*table) != *size) return std::nullopt;
    const std::int64_t entry = *size == count * 8 + footer ? 8 : 12;
    const std::uint8_t descriptor = (*table)[static_cast<std::size_t>(*size - 5)];
    if (RawSourceReader::readUInt32LE(*table, *size - footer) != frames.size() ||
        RawSourceReader::readUInt32LE(*table, *size - 4) != seekTableFooterMagic || (descriptor & 0x7C) != 0 ||
        ((descriptor & 0x80) != 0) != (entry == 12)) {
        return std::nullopt;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        if (RawSourceReader::readUInt32LE(*table, i * entry) != frames[static_cast<std::size_t>(i)]) {
            return std::nullopt;
        }
    }
    return end;
}

// The file whose last frame is `last`: it ends there, or behind a seek table that lists its frames.
// A parallel compressor's note of the next frame's size with no sound frame behind it is a file cut
// there.
StructureEnd endOfFrames(const Walk& walk, const Frame& last, const std::vector<std::int64_t>& frames) {
    if (const auto end = pastSeekTable(walk, last.end, frames)) {
        return StructureEnd{*end, last.checked == last.end ? *end : last.checked, true};
    }
    if (word(walk, last.end) == skippableMagic && word(walk, last.end + magic) == parallelNoteSize) {
        return StructureEnd{std::min(last.end + skippableHeader + parallelNoteSize, walk.limit), last.checked, false};
    }
    return StructureEnd{last.end, last.checked, true};
}

}  // namespace

// A file of one or more frames. A frame is a header (the descriptor says which fields follow),
// blocks, each with a header that gives its size and whether it is the last, and a checksum when
// the descriptor says so. Frames that follow one another, directly or behind skippable frames
// (where a parallel compressor notes each frame's size), are one file, as the decompressor reads
// them: a file cut in a later frame is one cut file, never whole frames before a cut one. A seek
// table behind the last frame that lists them is the file's too. Each frame's header stands where
// the blocks before it ended, and so vouches for them.
std::optional<StructureEnd> walkZstandard(const Walk& walk) {
    auto frameAt = pastSkippableFrames(walk, 0);
    if (!frameAt) return std::nullopt;
    auto header = frameHeaderAt(walk, *frameAt);
    if (!header) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, header->firstBlock + blockHeader, false};

    std::vector<std::int64_t> frames;  // the compressed size of each
    for (;;) {
        const Frame frame = walkFrame(walk, *frameAt, *header);
        if (!frame.whole) return StructureEnd{frame.end, frame.checked, false};
        frames.push_back(frame.end - *frameAt);
        const auto next = pastSkippableFrames(walk, frame.end);
        header = next ? frameHeaderAt(walk, *next) : std::nullopt;
        if (!header) return endOfFrames(walk, frame, frames);
        frameAt = next;
    }
}

}  // namespace pelorin::CarvedStreamWalks
