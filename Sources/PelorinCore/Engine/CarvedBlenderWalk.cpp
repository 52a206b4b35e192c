#include <algorithm>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t fileHeader = 12;

bool isCodeCharacter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Two letters or digits, then two more or zeros ("DATA", "OB\0\0").
bool isBlockCode(const std::vector<std::uint8_t>& head) {
    return isCodeCharacter(head[0]) && isCodeCharacter(head[1]) &&
           ((head[2] == 0 && head[3] == 0) || (isCodeCharacter(head[2]) && isCodeCharacter(head[3])));
}

}  // namespace

// The header names the pointer size and byte order; blocks follow, each a code, the length of its
// data, an old pointer, a structure index and a count, up to the "ENDB" block.
std::optional<StructureEnd> walkBlender(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto header = cursor.bytes(0, fileHeader);
    if (!header) return std::nullopt;
    const std::uint8_t pointer = (*header)[7];
    const std::uint8_t order = (*header)[8];
    // A header that states its own size ("BLENDER17-01v0500") opens the newer layout, whose blocks
    // are not walked here: no end is found.
    const auto isDigit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    if (isDigit(pointer) && isDigit(order)) return StructureEnd{walk.limit, fileHeader, false};
    if ((pointer != '_' && pointer != '-') || (order != 'v' && order != 'V') ||
        !std::all_of(header->begin() + 9, header->end(), [](std::uint8_t c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    if (walk.headerOnly) return StructureEnd{walk.limit, fileHeader, false};
    const std::int64_t blockHeader = pointer == '_' ? 20 : 24;
    // A block's length is vouched for by the header of the block behind it.
    std::int64_t at = fileHeader;
    std::int64_t vouched = fileHeader;
    for (;;) {
        const auto head = cursor.bytes(at, blockHeader);
        if (!head || !isBlockCode(*head)) return StructureEnd{walk.limit, vouched, false};
        vouched = at + blockHeader;
        const std::int64_t length =
            order == 'v' ? RawSourceReader::readUInt32LE(*head, 4) : RawSourceReader::readUInt32BE(*head, 4);
        const std::int64_t next = at + blockHeader + length;
        if (next > walk.limit) return StructureEnd{walk.limit, vouched, false};
        if (std::equal(head->begin(), head->begin() + 4, "ENDB")) return StructureEnd{next, next, true};
        at = next;
    }
}

}  // namespace pelorin::CarvedStreamWalks
