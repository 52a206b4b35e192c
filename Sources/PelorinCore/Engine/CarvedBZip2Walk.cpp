#include <algorithm>
#include <array>
#include <vector>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t streamHeader = 4;  // "BZh" and the block size, '1' to '9'
constexpr std::uint64_t blockMagic = 0x314159265359;
constexpr std::uint64_t endMagic = 0x177245385090;
constexpr std::uint64_t magicMask = 0xFFFFFFFFFFFF;
constexpr int magicBits = 48;
// A block of n × 100,000 bytes compresses to little more than that even when nothing repeats.
constexpr std::int64_t blockSlack = 4096;
constexpr std::int64_t scanPiece = 262'144;

// For each value of a window's second byte, the shifts at which either magic number could end in
// the window: that byte lies wholly inside the magic number at every shift.
std::array<std::uint8_t, 256> possibleShifts() {
    std::array<std::uint8_t, 256> shifts{};
    for (const std::uint64_t magic : {blockMagic, endMagic}) {
        for (int shift = 0; shift < 8; ++shift) shifts[(magic << shift) >> 8 & 0xFF] |= 1U << shift;
    }
    return shifts;
}

// The 32 bits that begin `bit` bits after the start.
std::optional<std::uint32_t> bitsAt(CarvedByteCursor& cursor, std::int64_t bit) {
    std::uint64_t value = 0;
    for (std::int64_t i = 0; i < 5; ++i) {
        const auto byte = cursor.at(bit / 8 + i);
        if (!byte) return std::nullopt;
        value = value << 8 | *byte;
    }
    return static_cast<std::uint32_t>(value >> (8 - bit % 8));
}

// Whether the magic number at byte `at` opens the first block of another stream: its header
// stands right before it. A stream's own blocks do not lie on byte boundaries behind one by chance.
bool opensAnotherStream(CarvedByteCursor& cursor, std::int64_t at) {
    if (at < 2 * streamHeader) return false;
    const auto header = cursor.bytes(at - streamHeader, streamHeader);
    return header && (*header)[0] == 'B' && (*header)[1] == 'Z' && (*header)[2] == 'h' && (*header)[3] >= '1' &&
           (*header)[3] <= '9';
}

}  // namespace

// The blocks of a bzip2 stream lie bit after bit, each opened by its magic number and its CRC;
// the stream ends with the end-of-stream magic and the CRC combined from those of its blocks,
// padded to a whole byte. The combined CRC vouches only for blocks of one stream: another
// stream's header between them shows the first was cut, however its blocks' CRCs add up.
std::optional<StructureEnd> walkBZip2(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto header = cursor.bytes(0, streamHeader + 6);
    if (!header || (*header)[0] != 'B' || (*header)[1] != 'Z' || (*header)[2] != 'h' || (*header)[3] < '1' ||
        (*header)[3] > '9') {
        return std::nullopt;
    }
    std::uint64_t first = 0;
    for (std::size_t i = streamHeader; i < streamHeader + 6; ++i) first = first << 8 | (*header)[i];
    if (first != blockMagic) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, streamHeader + 6, false};

    // Only the combined CRC ties the blocks to the stream: a magic number further on may be that
    // of another stream that took the place of a cut one. Short of it, the header alone is vouched
    // for, and the stream reaches no further than one block past its first.
    const std::int64_t largestBlock = ((*header)[3] - '0') * 100'000 * 5 / 4 + blockSlack;
    const StructureEnd cut{std::min(walk.limit, streamHeader + largestBlock), streamHeader + 6, false};
    std::uint32_t combined = 0;
    std::int64_t lastMagic = streamHeader;  // the byte where the last magic number began
    std::uint64_t window = 0;
    std::vector<std::uint8_t> scratch;
    static const auto shifts = possibleShifts();
    for (std::int64_t from = streamHeader; from - lastMagic <= largestBlock && from < walk.limit;) {
        const auto piece = walk.reads.view(walk.start + static_cast<std::uint64_t>(from),
                                           std::min(scanPiece, walk.limit - from), scratch);
        if (piece.empty()) break;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            window = window << 8 | piece[i];
            const std::int64_t at = from + static_cast<std::int64_t>(i);
            const std::uint8_t candidates = shifts[window >> 8 & 0xFF];
            if (candidates == 0 || at - streamHeader < 5) continue;
            for (int shift = 7; shift >= 0; --shift) {
                if ((candidates >> shift & 1) == 0) continue;
                const std::uint64_t bits = (window >> shift) & magicMask;
                if (bits != blockMagic && bits != endMagic) continue;
                const std::int64_t after = (at + 1) * 8 - shift;  // the bit after the magic number
                // A stream that follows this one's cut: the blocks before it are all of this one.
                const std::int64_t magicBit = after - magicBits;
                if (magicBit % 8 == 0 && opensAnotherStream(cursor, magicBit / 8)) {
                    return StructureEnd{magicBit / 8 - streamHeader, streamHeader + 6, false};
                }
                const auto crc = bitsAt(cursor, after);
                if (!crc) return cut;
                lastMagic = (after - magicBits) / 8;
                if (bits == blockMagic) {
                    combined = (combined << 1 | combined >> 31) ^ *crc;
                    continue;
                }
                const std::int64_t end = (after + 32 + 7) / 8;
                if (*crc == combined) return StructureEnd{end, end, true};
                return cut;
            }
        }
        from += std::ssize(piece);
    }
    return cut;
}

}  // namespace pelorin::CarvedStreamWalks
