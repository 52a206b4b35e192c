#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/ByteSequenceSearch.hpp"
#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t signatureBox = 12;
constexpr std::uint8_t startOfTilePart = 0x90;
constexpr std::uint8_t endOfCodestream = 0xD9;
constexpr std::uint8_t startOfCodestream = 0x4F;

// Top-level boxes a file may hold besides the codestream; the signature and file type boxes
// open a file and so never stand later in one.
constexpr std::array<std::string_view, 9> laterBoxes{"jp2h", "jp2i", "xml ", "uuid", "uinf",
                                                     "res ", "rreq", "asoc", "jp2c"};

struct Box {
    std::int64_t header = 8;
    std::int64_t length = 0;  // 0: runs to the end of the file
    std::string_view type;
    std::array<char, 4> name{};
};

std::optional<Box> boxAt(CarvedByteCursor& cursor, std::int64_t at) {
    const auto head = cursor.bytes(at, 8);
    if (!head) return std::nullopt;
    Box box;
    std::copy_n(head->begin() + 4, 4, box.name.begin());
    box.length = RawSourceReader::readUInt32BE(*head, 0);
    if (box.length == 1) {
        const auto large = cursor.bytes(at + 8, 8);
        if (!large) return std::nullopt;
        box.header = 16;
        box.length = static_cast<std::int64_t>(RawSourceReader::readUInt64BE(*large, 0) & 0x7FFF'FFFF'FFFF'FFFF);
    }
    if (box.length != 0 && box.length < box.header) return std::nullopt;
    return box;
}

std::optional<std::uint16_t> u16At(CarvedByteCursor& cursor, std::int64_t at) {
    const auto high = cursor.at(at);
    const auto low = cursor.at(at + 1);
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint16_t>(*high << 8 | *low);
}

// Where the first end-of-codestream marker at or past `from` begins; nothing when none stands before
// the limit or a read comes up short. Read in pieces, each searched in steps to the next 4 KiB
// boundary and a byte past it: a search that reaches a boundary an earlier search passed goes on
// from where that one stopped, so a crafted medium of many codestreams that all run on without a
// marker is searched about once.
std::optional<std::int64_t> endMarkerFrom(const Walk& walk, std::int64_t from) {
    constexpr std::array<std::uint8_t, 2> marker{0xFF, endOfCodestream};
    constexpr std::int64_t boundary = 4096;
    constexpr std::int64_t largestPiece = 262'144;
    // Small first, doubling as the search reads on: one that soon goes on from an earlier search's
    // stop reads little.
    std::int64_t piece = boundary;
    constexpr auto chain = CarveChainMemo::Chain::jp2EndMarker;
    const auto absolute = [&](std::int64_t offset) { return walk.start + static_cast<std::uint64_t>(offset); };
    CarveChainMemo::Trail trail(walk.reads.chains(), chain);
    std::vector<std::uint8_t> scratch;
    std::int64_t at = from;
    const auto stop = [&](std::optional<std::int64_t> found) {
        trail.stop({.at = absolute(found.value_or(at))});
        return found;
    };
    while (at + std::ssize(marker) <= walk.limit) {
        const std::int64_t wanted = std::min(piece, walk.limit - at);
        const auto bytes = walk.reads.view(absolute(at), wanted, scratch);
        const std::int64_t pieceAt = at;
        const std::int64_t searchable = pieceAt + std::ssize(bytes) - 1;
        bool resumed = false;
        while (at < searchable && !resumed) {
            if (const auto known = trail.goOnFrom(absolute(at), absolute(walk.limit))) {
                at = static_cast<std::int64_t>(known->at - walk.start);
                resumed = true;
                continue;
            }
            trail.pass(absolute(at));
            const std::int64_t step = std::min(searchable, static_cast<std::int64_t>(
                                                               (absolute(at) / boundary + 1) * boundary - walk.start));
            const auto stretch = bytes.subspan(static_cast<std::size_t>(at - pieceAt),
                                               static_cast<std::size_t>(step + 1 - at));
            if (const std::uint8_t* hit = ByteSequenceSearch::find(stretch, marker)) {
                return stop(at + (hit - stretch.data()));
            }
            at = step;
        }
        if (!resumed && std::ssize(bytes) < wanted) return stop(std::nullopt);
        piece = resumed ? boundary : std::min(2 * piece, largestPiece);
    }
    return stop(std::nullopt);
}

struct Codestream {
    std::int64_t end = 0;      // past its end marker, or where it broke off
    std::int64_t checked = 0;  // up to the last tile-part whose length the next marker confirmed
    bool whole = false;
};

// From the start of codestream through the main header's marker segments, then tile-part after
// tile-part by the lengths their SOT segments state, to the end of codestream marker.
Codestream walkCodestream(const Walk& walk, CarvedByteCursor& cursor, std::int64_t at) {
    if (cursor.at(at) != 0xFF || cursor.at(at + 1) != startOfCodestream) return {at, at, false};
    std::int64_t checked = at;
    at += 2;
    for (;;) {
        const auto marker = u16At(cursor, at);
        if (!marker || (*marker >> 8) != 0xFF) return {at, checked, false};
        const std::uint8_t code = *marker & 0xFF;
        if (code == endOfCodestream) return {at + 2, at + 2, true};
        const auto segment = u16At(cursor, at + 2);
        if (!segment || *segment < 2) return {at, checked, false};
        if (code != startOfTilePart) {
            at += 2 + *segment;
            continue;
        }
        checked = at;
        const auto high = u16At(cursor, at + 6);
        const auto low = u16At(cursor, at + 8);
        if (!high || !low) return {at, checked, false};
        const std::int64_t tilePart = std::int64_t{*high} << 16 | *low;
        if (tilePart == 0) {
            // The last tile-part runs to the end marker, which no coded byte pair can imitate.
            const auto marker = endMarkerFrom(walk, at + 2 + *segment);
            if (!marker) return {cursor.limit(), checked, false};
            return {*marker + 2, *marker + 2, true};
        }
        at += tilePart;
    }
}

}  // namespace

// The signature box, the file type box, then boxes up to and past the codestream box, whose
// codestream must run to its end marker exactly at the box's end.
std::optional<StructureEnd> walkJP2(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto signature = boxAt(cursor, 0);
    const auto fileType = boxAt(cursor, signatureBox);
    if (!signature || signature->length != signatureBox || !fileType ||
        std::string_view(fileType->name.data(), 4) != "ftyp") {
        return std::nullopt;
    }
    if (walk.headerOnly) return StructureEnd{walk.limit, signatureBox, false};
    std::int64_t at = signatureBox + fileType->length;
    // A box's length is vouched for by the header of the box behind it.
    std::int64_t vouched = signatureBox + fileType->length;
    bool sawCodestream = false;
    for (;;) {
        const auto box = boxAt(cursor, at);
        const std::string_view type = box ? std::string_view(box->name.data(), 4) : std::string_view();
        const bool known = box && std::ranges::find(laterBoxes, type) != laterBoxes.end();
        if (!known || (box->length == 0 && type != "jp2c") || at + box->length > walk.limit) {
            if (sawCodestream) return StructureEnd{at, at, true};
            return StructureEnd{walk.limit, vouched, false};
        }
        vouched = at + box->header;
        if (type == "jp2c") {
            const Codestream codestream = walkCodestream(walk, cursor, at + box->header);
            const std::int64_t end = box->length == 0 ? codestream.end : at + box->length;
            if (!codestream.whole || codestream.end != end) {
                return StructureEnd{box->length == 0 ? walk.limit : end, codestream.checked, false};
            }
            sawCodestream = true;
            at = end;
            continue;
        }
        at += box->length;
    }
}

}  // namespace pelorin::CarvedStreamWalks
