#include <vector>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t magic = 4;
constexpr std::int64_t blockHeader = 3;
constexpr std::int64_t checksum = 4;
constexpr std::int64_t largestBlock = 128 * 1024;
constexpr std::uint8_t reservedBit = 0x08;
constexpr int reservedBlockType = 3;
constexpr int repeatedByte = 1;
constexpr std::int64_t dictionaryIDLengths[] = {0, 1, 2, 4};

struct Block {
    bool last = false;
    std::int64_t content = 0;  // bytes after the block's header
};

// The block header at `at`; nothing when it is no block's: a reserved type, or a size over 128 KiB.
std::optional<Block> blockAt(const Walk& walk, std::int64_t at) {
    const auto bytes = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(at), blockHeader);
    if (!bytes || std::ssize(*bytes) != blockHeader) return std::nullopt;
    const std::uint32_t field = (*bytes)[0] | (*bytes)[1] << 8 | (*bytes)[2] << 16;
    const int type = static_cast<int>(field >> 1 & 3);
    const std::int64_t size = field >> 3;
    if (type == reservedBlockType || size > largestBlock) return std::nullopt;
    return Block{(field & 1) != 0, type == repeatedByte ? 1 : size};
}

}  // namespace

// A frame: its header (the descriptor says which fields follow), then blocks, each with a header
// that gives its size and whether it is the last, then a checksum when the descriptor says so.
// The content of the last block is vouched for by nothing but its size.
std::optional<StructureEnd> walkZstandard(const Walk& walk) {
    const auto head = walk.reads.readBytes(walk.start, magic + 2);
    if (!head || std::ssize(*head) != magic + 2) return std::nullopt;
    const std::uint8_t descriptor = (*head)[magic];
    if ((descriptor & reservedBit) != 0) return std::nullopt;
    const bool singleSegment = (descriptor & 0x20) != 0;
    const int sizeFlag = descriptor >> 6;
    const std::int64_t contentSizeLength = sizeFlag == 0 ? (singleSegment ? 1 : 0) : std::int64_t{1} << sizeFlag;
    std::int64_t at = magic + 1 + (singleSegment ? 0 : 1) + dictionaryIDLengths[descriptor & 3] + contentSizeLength;
    auto block = blockAt(walk, at);
    if (!block) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, at + blockHeader, false};

    for (;;) {
        const std::int64_t content = at + blockHeader;
        const std::int64_t end = content + block->content;
        if (end > walk.limit) return StructureEnd{walk.limit, content, false};
        if (block->last) {
            const std::int64_t frameEnd = end + ((descriptor & 0x04) != 0 ? checksum : 0);
            if (frameEnd > walk.limit) return StructureEnd{walk.limit, content, false};
            return StructureEnd{frameEnd, block->content <= 1 ? frameEnd : content, true};
        }
        at = end;
        block = blockAt(walk, at);
        if (!block) return StructureEnd{end, content, false};
    }
}

}  // namespace pelorin::CarvedStreamWalks
