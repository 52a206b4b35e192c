/*
 * Reads the TIFF layout for a walk and judges whether the values its directories point to are
 * intact. Opening settles the byte order, which the later 16- and 32-bit reads follow, and the
 * offset of the first directory; a directory then yields the entries that the value readers and
 * the check take. Past the header, reading draws on one shared allowance that shrinks with use, so
 * earlier calls can leave later ones without bytes, and running out looks the same as a failed
 * read.
 */
#include "PelorinCore/Engine/CarvedTIFFReader.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedTIFF {
namespace {

constexpr std::int64_t entryLength = 12;
// Bounds the table read for one directory to 1024 * 12 + 4 = 12292 bytes, whatever count random
// bytes give.
constexpr std::int64_t mostEntries = 1024;
// Byte sizes of the field types 1 to 13 (BYTE to IFD).
constexpr std::int64_t typeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
// TIFF's own magic number, and those of the raw files that keep its layout under another.
constexpr std::array<std::uint16_t, 3> magicNumbers{42, 0x4F52, 0x55};

// How much of a value its check looks at. A text or a run of rationals longer than it looks at is
// only opened.
constexpr std::int64_t textLook = 4096;
constexpr std::int64_t rationalLook = 64 * 8;
constexpr std::int64_t makerNoteLook = 32;
// Cameras and editors write a rational's denominator as a power of ten or a small count, never
// as more than this; random bytes, text and zeros rarely make one.
constexpr std::int64_t largestDenominator = 1'000'000;
// The most bytes a camera pads a JPEG strip with past its end marker.
constexpr std::int64_t largestPadding = 32;

constexpr std::uint16_t bitsPerSample = 258;
constexpr std::uint16_t makerNote = 37500;
constexpr std::uint16_t xmpPacket = 700;
constexpr std::uint16_t iccProfile = 34675;

enum FieldType : std::uint16_t {
    byte = 1,
    ascii = 2,
    shortType = 3,
    longType = 4,
    rational = 5,
    undefined = 7,
    signedRational = 10,
    ifd = 13
};

// The size test comes first because a head may be shorter than the prefix, and std::equal would
// run past its end.
bool startsWith(const Bytes& bytes, std::string_view prefix) {
    const auto same = [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; };
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin(), same);
}

}  // namespace

// The pointer leads into this directory's own entries, so it holds only while the directory lives
// and its entries stay unchanged; a missing tag gives null.
const Entry* Directory::find(std::uint16_t tag) const {
    const auto found = std::ranges::find(entries, tag, &Entry::tag);
    return found == entries.end() ? nullptr : &*found;
}

std::optional<Reader> Reader::open(const CarvedStreamWalks::Walk& walk) {
    const auto header = walk.reads.readBytes(walk.start, headerLength);
    if (!header || std::ssize(*header) != headerLength || (*header)[0] != (*header)[1]) return std::nullopt;
    if ((*header)[0] != 'I' && (*header)[0] != 'M') return std::nullopt;
    // Built before the magic number is tested, since u16 and u32 need the byte order that the
    // first two letters give.
    Reader reader(walk, (*header)[0] == 'I');
    if (std::ranges::find(magicNumbers, reader.u16(*header, 2)) == magicNumbers.end()) return std::nullopt;
    reader.first_ = reader.u32(*header, 4);
    if (reader.first_ < headerLength) return std::nullopt;
    return reader;
}

std::uint32_t Reader::u32(const Bytes& b, std::int64_t at) const {
    return little_ ? RawSourceReader::readUInt32LE(b, at) : RawSourceReader::readUInt32BE(b, at);
}

std::uint16_t Reader::u16(const Bytes& b, std::int64_t at) const {
    return little_ ? RawSourceReader::readUInt16LE(b, at) : RawSourceReader::readUInt16BE(b, at);
}

// Gives exactly `count` bytes or nothing. The allowance is charged before the source is asked, so
// a read that fails there still costs its full count, while one refused for its range costs
// nothing.
std::optional<Bytes> Reader::read(std::int64_t at, std::int64_t count) const {
    if (at < 0 || count < 0 || at + count > walk_->limit || count > unread_) return std::nullopt;
    unread_ -= count;
    auto bytes = walk_->reads.readBytes(walk_->start + static_cast<std::uint64_t>(at), count);
    if (!bytes || std::ssize(*bytes) != count) return std::nullopt;
    return bytes;
}

// A directory is taken whole or not at all: one entry with a type outside 1 to 13, a tag that does
// not rise or a value beyond the limit rejects it, which makes it hard for random bytes to pass.
std::optional<Directory> Reader::directory(std::int64_t at) const {
    if (at < headerLength) return std::nullopt;
    const auto countBytes = read(at, 2);
    if (!countBytes) return std::nullopt;
    const std::int64_t count = u16(*countBytes, 0);
    if (count < 1 || count > mostEntries) return std::nullopt;
    // Entries and the four-byte link to the next directory come in one read. For 10 entries at
    // offset 8 that is 124 bytes from 10, so the table ends at 134.
    const auto table = read(at + 2, count * entryLength + 4);
    if (!table) return std::nullopt;
    Directory directory;
    directory.tableEnd = at + 2 + count * entryLength + 4;
    directory.next = u32(*table, count * entryLength);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t e = i * entryLength;
        // Until an entry proves to point away, its value's place is the entry's own last four
        // bytes: 8 + 2 + 8 = 18 for the first entry of a directory at 8.
        Entry entry{u16(*table, e), u16(*table, e + 2), u32(*table, e + 4), at + 2 + e + 8, 0};
        if (entry.type < 1 || entry.type > 13) return std::nullopt;
        if (!directory.entries.empty() && entry.tag <= directory.entries.back().tag) return std::nullopt;
        // Widened first: a count near 2^32 times eight would not fit in 32 bits.
        entry.valueBytes = static_cast<std::int64_t>(entry.count) * typeSizes[entry.type];
        if (entry.pointsAway()) {
            entry.valueAt = u32(*table, e + 8);
            if (entry.valueAt < headerLength || entry.valueAt + entry.valueBytes > walk_->limit) return std::nullopt;
        }
        directory.entries.push_back(entry);
    }
    return directory;
}

// Reads at most `most` numbers, so a longer value comes back shortened without a sign of it; a
// caller that minds compares the entry's count, as the check of bits per sample does.
std::optional<std::vector<std::int64_t>> Reader::values(const Entry& entry, std::int64_t most) const {
    if (entry.type != shortType && entry.type != longType && entry.type != ifd) return std::nullopt;
    const std::int64_t size = typeSizes[entry.type];
    const std::int64_t count = std::min<std::int64_t>(entry.count, std::max<std::int64_t>(most, 0));
    const auto bytes = read(entry.valueAt, count * size);
    if (!bytes) return std::nullopt;
    std::vector<std::int64_t> values;
    values.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) values.push_back(size == 2 ? u16(*bytes, i * 2) : u32(*bytes, i * 4));
    return values;
}

std::optional<std::int64_t> Reader::value(const Entry& entry) const {
    if (entry.count != 1) return std::nullopt;
    const auto one = values(entry, 1);
    if (!one || one->empty()) return std::nullopt;
    return one->front();
}

bool Reader::holdsJPEG(std::int64_t from, std::int64_t to) const {
    const auto head = read(from, 3);
    if (!head || (*head)[0] != 0xFF || (*head)[1] != 0xD8 || (*head)[2] != 0xFF) return false;
    // The walk reads the stretch through once, out of the same allowance as every other read.
    if (to > walk_->limit || to - from > unread_) return false;
    // Charged by hand because walkJPEGChain is given the source reads directly and does not go
    // through read().
    unread_ -= to - from;
    const auto length = CarvedFormatWalks::walkJPEGChain(walk_->reads, walk_->start + static_cast<std::uint64_t>(from),
                                                         to - from);
    if (!length) return false;
    // A camera may pad the stretch past the end marker with a few zero bytes, and nothing else.
    const std::int64_t padding = to - from - *length;
    if (padding == 0) return true;
    if (padding > largestPadding) return false;
    const auto pad = read(from + *length, padding);
    return pad && std::ranges::all_of(*pad, [](std::uint8_t b) { return b == 0; });
}

// Steps over the segments by their headers alone to find where the scan header ends. A length
// counts its own two bytes but not the marker's: from 100, a first segment of length 16 at 102
// leads to 120. When no scan header is met within 64 segments or the stretch, only the two opening
// bytes are counted.
std::int64_t Reader::jpegSegmentsEnd(std::int64_t from, std::int64_t to) const {
    constexpr int mostSegments = 64;
    constexpr std::uint8_t startOfScan = 0xDA;
    std::int64_t at = from + 2;
    for (int segments = 0; segments < mostSegments && at + 4 <= to; ++segments) {
        const auto head = read(at, 4);
        if (!head || (*head)[0] != 0xFF) break;
        const std::int64_t length = (*head)[2] << 8 | (*head)[3];
        if (length < 2) break;
        at += 2 + length;
        if ((*head)[1] == startOfScan) return std::min(at, to);
    }
    return from + 2;
}

// Cameras open their maker notes with their maker's name, or with a directory of their own.
bool Reader::opensMakerNote(const Entry& entry) const {
    const auto head = read(entry.valueAt, std::min(entry.valueBytes, makerNoteLook));
    if (!head) return false;
    static constexpr std::string_view makers[] = {"Nikon", "OLYMP", "OM SYSTEM", "SONY", "Panasonic", "FUJIFILM",
                                                  "PENTAX", "AOC", "SIGMA", "LEICA", "Apple iOS", "Ricoh",
                                                  "SAMSUNG", "KDK", "Minolta", "MLT0", "Canon"};
    for (const auto maker : makers) {
        if (startsWith(*head, maker)) return true;
    }
    // Parsed with the file's byte order and with offsets counted from the file's start, so notes
    // that keep to others may not pass here.
    return directory(entry.valueAt).has_value();
}

// Weighs a pointed-to value as evidence: `holds` after a look at all of it, `opens` when only its
// head was recognised, `fails` when it contradicts what its type or tag calls for, and `none` when
// nothing can be said either way.
ValueCheck Reader::check(const Entry& entry) const {
    if (!entry.pointsAway()) return ValueCheck::none;
    switch (entry.type) {
        case ascii: {
            // Text closed by its NUL.
            if (entry.valueBytes > textLook) return ValueCheck::none;
            const auto text = read(entry.valueAt, entry.valueBytes);
            if (!text || text->back() != 0) return ValueCheck::fails;
            // NULs inside are allowed, as one value can hold several strings, and so are bytes
            // from 0x80 up.
            return std::ranges::all_of(*text, [](std::uint8_t c) {
                       return c == 0 || c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
                   })
                       ? ValueCheck::holds
                       : ValueCheck::fails;
        }
        case rational:
        case signedRational: {
            if (entry.valueBytes > rationalLook) return ValueCheck::none;
            const auto pairs = read(entry.valueAt, entry.valueBytes);
            if (!pairs) return ValueCheck::fails;
            for (std::int64_t at = 4; at < entry.valueBytes; at += 8) {
                std::int64_t denominator = u32(*pairs, at);
                if (entry.type == signedRational) denominator = std::abs(static_cast<std::int32_t>(denominator));
                // Not what a writer makes, but not proof of a cut either.
                if (denominator == 0 || denominator > largestDenominator) return ValueCheck::none;
            }
            return ValueCheck::holds;
        }
        case shortType: {
            if (entry.tag != bitsPerSample) return ValueCheck::none;
            constexpr std::int64_t mostSamples = 16;
            const auto bits = values(entry, mostSamples);
            if (!bits) return ValueCheck::fails;
            if (!std::ranges::all_of(*bits, [](std::int64_t b) { return b >= 1 && b <= 32; })) return ValueCheck::fails;
            // With more than 16 samples the first 16 can still make the value fail, but not make
            // it hold.
            return entry.count <= mostSamples ? ValueCheck::holds : ValueCheck::none;
        }
        case byte:
        case undefined: {
            // Tried first whatever the tag is, since a full JPEG settles the value; a miss settles
            // nothing and leaves the tag to decide.
            if (holdsJPEG(entry.valueAt, entry.valueAt + entry.valueBytes)) return ValueCheck::holds;
            // Notes of a maker not known here may hold anything.
            if (entry.tag == makerNote) return opensMakerNote(entry) ? ValueCheck::opens : ValueCheck::none;
            // Forty bytes reach just past a colour profile's mark at 36 to 39; a shorter profile
            // is left unjudged.
            const auto head = read(entry.valueAt, std::min<std::int64_t>(entry.valueBytes, 40));
            if (!head) return ValueCheck::fails;
            if (entry.tag == xmpPacket) {
                return startsWith(*head, "<?xpacket") || startsWith(*head, "<x:xmpmeta") ? ValueCheck::opens
                                                                                          : ValueCheck::fails;
            }
            if (entry.tag == iccProfile && std::ssize(*head) == 40) {
                return std::string_view(reinterpret_cast<const char*>(head->data()) + 36, 4) == "acsp"
                           ? ValueCheck::opens
                           : ValueCheck::fails;
            }
            return ValueCheck::none;
        }
        default: return ValueCheck::none;
    }
}

}  // namespace pelorin::CarvedTIFF
