#include <algorithm>
#include <limits>
#include <string_view>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t classicHeader = 12;
constexpr std::int64_t sizedHeader = 17;

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool isCodeCharacter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || isDigit(c); }

// Two letters or digits and two zeros, a data block's ID ("OB\0\0"), or one of the file's own
// four-letter codes: any run of capitals would pass for a code otherwise.
bool isBlockCode(const std::vector<std::uint8_t>& head) {
    static constexpr std::string_view fileCodes[] = {"REND", "TEST", "GLOB", "DNA1", "ENDB", "DATA", "USER"};
    if (!isCodeCharacter(head[0]) || !isCodeCharacter(head[1])) return false;
    if (head[2] == 0 && head[3] == 0) return true;
    return std::ranges::any_of(fileCodes, [&](std::string_view code) { return std::equal(code.begin(), code.end(), head.begin()); });
}

bool allDigits(const std::vector<std::uint8_t>& bytes, std::int64_t from, std::int64_t to) {
    return std::all_of(bytes.begin() + from, bytes.begin() + to, isDigit);
}

// Where the blocks begin and how their headers state the length of their data.
struct Layout {
    std::int64_t blocksAt = 0;
    std::int64_t blockHeader = 0;
    std::int64_t lengthAt = 0;
    bool wideLength = false;  // 64 bits, else 32
    bool bigEndian = false;
};

// The classic header ("BLENDER-v402": pointer size, byte order, version) or the newer one that
// states its own size ("BLENDER17-01v0500": 17 bytes, format 01, little-endian, version), whose
// blocks are a code, a structure index, an old pointer, and 64-bit data length and count.
std::optional<Layout> layoutOf(CarvedByteCursor& cursor) {
    const auto header = cursor.bytes(0, classicHeader);
    if (!header) return std::nullopt;
    const std::uint8_t pointer = (*header)[7];
    const std::uint8_t order = (*header)[8];
    if ((pointer == '_' || pointer == '-') && (order == 'v' || order == 'V') && allDigits(*header, 9, classicHeader)) {
        const std::int64_t blockHeader = pointer == '_' ? 20 : 24;
        return Layout{classicHeader, blockHeader, 4, false, order == 'V'};
    }
    const auto sized = cursor.bytes(0, sizedHeader);
    if (!sized || (*sized)[7] != '1' || (*sized)[8] != '7' || (*sized)[9] != '-' || !allDigits(*sized, 10, 12) ||
        (*sized)[12] != 'v' || !allDigits(*sized, 13, sizedHeader)) {
        return std::nullopt;
    }
    return Layout{sizedHeader, 32, 16, true, false};
}

}  // namespace

// Blocks follow the header, each a code, the length of its data and what the layout adds, up to
// the "ENDB" block. A block that runs past the limit states how long the file was at least.
std::optional<StructureEnd> walkBlender(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto layout = layoutOf(cursor);
    if (!layout) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, layout->blocksAt, false};
    // A block's length is vouched for by the header of the block behind it.
    std::int64_t at = layout->blocksAt;
    std::int64_t vouched = at;
    for (;;) {
        const auto head = cursor.bytes(at, layout->blockHeader);
        // What follows the last block is not one: the file was cut or overwritten there.
        if (!head || !isBlockCode(*head)) return StructureEnd{at, vouched, false};
        vouched = at + layout->blockHeader;
        const std::uint64_t length =
            layout->wideLength ? RawSourceReader::readUInt64LE(*head, layout->lengthAt)
            : layout->bigEndian ? RawSourceReader::readUInt32BE(*head, layout->lengthAt)
                                : RawSourceReader::readUInt32LE(*head, layout->lengthAt);
        if (length > static_cast<std::uint64_t>(walk.limit - vouched)) {
            StructureEnd cut{walk.limit, vouched, false};
            cut.statedLength = static_cast<std::int64_t>(
                std::min<std::uint64_t>(length, std::numeric_limits<std::int64_t>::max() - vouched)) + vouched;
            return cut;
        }
        const std::int64_t next = vouched + static_cast<std::int64_t>(length);
        if (std::equal(head->begin(), head->begin() + 4, "ENDB")) return StructureEnd{next, next, true};
        at = next;
    }
}

}  // namespace pelorin::CarvedStreamWalks
