#include <algorithm>
#include <vector>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t magic = 8;
constexpr std::int64_t trailer = 32;
constexpr std::int64_t unusedBytes = 6;

// Whether the 32 bytes at `at` are the list's trailer: unused bytes of zero, sizes of one to eight
// bytes, a top object among the objects, and an offset table that ends right where it stands and
// whose offsets all point into the objects, the first at the first object.
bool trailerAt(CarvedByteCursor& cursor, std::int64_t at) {
    const auto bytes = cursor.bytes(at, trailer);
    if (!bytes) return false;
    const std::int64_t offsetSize = (*bytes)[6];
    const std::int64_t referenceSize = (*bytes)[7];
    const std::uint64_t objects = RawSourceReader::readUInt64BE(*bytes, 8);
    const std::uint64_t top = RawSourceReader::readUInt64BE(*bytes, 16);
    const std::uint64_t table = RawSourceReader::readUInt64BE(*bytes, 24);
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || objects == 0 || top >= objects ||
        table <= magic || table >= static_cast<std::uint64_t>(at) ||
        (static_cast<std::uint64_t>(at) - table) / static_cast<std::uint64_t>(offsetSize) != objects ||
        (static_cast<std::uint64_t>(at) - table) % static_cast<std::uint64_t>(offsetSize) != 0) {
        return false;
    }
    const auto offsets = cursor.bytes(static_cast<std::int64_t>(table), at - static_cast<std::int64_t>(table));
    if (!offsets) return false;
    for (std::uint64_t i = 0; i < objects; ++i) {
        std::uint64_t offset = 0;
        for (std::int64_t b = 0; b < offsetSize; ++b) {
            const auto at = i * static_cast<std::uint64_t>(offsetSize) + static_cast<std::uint64_t>(b);
            offset = offset << 8 | (*offsets)[at];
        }
        if ((i == 0 && offset != magic) || offset < magic || offset >= table) return false;
    }
    return true;
}

}  // namespace

// The list's end is its trailer, which the objects and offset table before it lead up to; nothing
// at the start says where, so the first place such a trailer stands is taken.
std::optional<StructureEnd> walkBinaryPlist(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto firstObject = cursor.at(magic);
    if (!firstObject) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, magic, false};
    // Read in pieces that overlap by a trailer's length; only where its unused bytes are zeros and
    // its two sizes lie in range is a trailer read.
    constexpr std::int64_t piece = 262'144;
    std::vector<std::uint8_t> scratch;
    for (std::int64_t from = magic + 1; from + trailer <= walk.limit; from += piece - trailer) {
        const auto bytes = walk.reads.view(walk.start + static_cast<std::uint64_t>(from),
                                           std::min(piece, walk.limit - from), scratch);
        const auto sized = [](std::uint8_t size) { return size >= 1 && size <= 8; };
        for (std::size_t i = 0; i + trailer <= bytes.size(); ++i) {
            if (!sized(bytes[i + 6]) || !sized(bytes[i + 7]) ||
                std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                            bytes.begin() + static_cast<std::ptrdiff_t>(i) + unusedBytes,
                            [](std::uint8_t b) { return b != 0; })) {
                continue;
            }
            const std::int64_t at = from + static_cast<std::int64_t>(i);
            if (trailerAt(cursor, at)) return StructureEnd{at + trailer, at + trailer, true};
        }
        if (std::ssize(bytes) < std::min(piece, walk.limit - from)) break;  // a read came up short
    }
    return StructureEnd{walk.limit, magic, false};
}

}  // namespace pelorin::CarvedStreamWalks
