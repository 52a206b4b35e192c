/*
 * Builds camera raw files, a HEIF file and EXIF-bearing JPEGs in memory, as input with known
 * contents for tests. The TIFF-like ones are lists of named blocks that RawLayout::write turns
 * into bytes, running every block maker twice so that directories can point at blocks placed after
 * them. The ISO media ones nest length-prefixed boxes from the inside out, and isoMediaRaw repeats
 * the same two-pass idea for its media offsets. Both kinds share the EXIF and directory builders,
 * and the filler comes from seeded generators, so equal arguments give equal filler. The two-pass
 * scheme holds only while no block's length depends on an offset.
 */
#include "PelorinCoreTests/Support/CameraRawFiles.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace carving {
namespace {

// TIFF's codes for the type of a directory entry. An element takes 1, 1, 2, 4, 8 and 1 bytes in
// the order listed, and a Field's count is in elements of that size.
enum Type : std::uint16_t { byteType = 1, ascii = 2, shortType = 3, longType = 4, rational = 5, undefined = 7 };

// One directory entry before it has a place. The count is of elements, not bytes: three shorts
// have count 3 and a value of 6 bytes, one rational has count 1 and a value of 8. directory()
// decides by the value's length alone whether it goes into the entry or behind the table.
struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    Bytes value;  // in the file's byte order
};

// Lays out blocks one after another (each at an even offset) and writes them twice: once to learn
// where each lies, once with the offsets filled in.
class RawLayout {
public:
    // The byte order is fixed for the whole layout, because a TIFF header declares it once for all
    // directories and numbers that follow.
    explicit RawLayout(bool littleEndian) : little_(littleEndian) {}

    Bytes u16(std::initializer_list<std::uint32_t> values) const {
        ByteWriter w;
        for (const auto v : values) little_ ? w.le16(v) : w.be16(v);
        return w.bytes();
    }
    Bytes u32(std::initializer_list<std::uint32_t> values) const {
        ByteWriter w;
        for (const auto v : values) little_ ? w.le32(v) : w.be32(v);
        return w.bytes();
    }
    // Count and bytes come from the same list, so they cannot disagree; {8, 8, 8} gives count 3
    // and 6 bytes, too long to sit in the entry.
    Field shortField(std::uint16_t tag, std::initializer_list<std::uint32_t> values) const {
        return {tag, shortType, static_cast<std::uint32_t>(values.size()), u16(values)};
    }
    Field longField(std::uint16_t tag, std::initializer_list<std::uint32_t> values) const {
        return {tag, longType, static_cast<std::uint32_t>(values.size()), u32(values)};
    }
    // Static because characters have no byte order, unlike the numeric fields, which need the
    // layout's.
    static Field text(std::uint16_t tag, std::string_view value) {
        Bytes bytes(value.begin(), value.end());
        // TIFF counts the closing zero as part of the text, so it goes in before the size is
        // taken: "SONY" has count 5 and no longer fits the four bytes of an entry.
        bytes.push_back(0);
        return {tag, ascii, static_cast<std::uint32_t>(bytes.size()), bytes};
    }
    // Both numbers form a single element, hence count 1 for 8 bytes.
    Field ratio(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) const {
        return {tag, rational, 1, u32({numerator, denominator})};
    }
    // The bytes are taken as they are, so any numbers inside must already be in the order their
    // reader expects.
    static Field blob(std::uint16_t tag, const Bytes& bytes) {
        return {tag, undefined, static_cast<std::uint32_t>(bytes.size()), bytes};
    }

    // A directory at `at`: its table, then the values that do not fit their entries.
    Bytes directory(std::size_t at, const std::vector<Field>& fields, std::uint32_t next = 0) const {
        // Entries are written in the order given, without sorting. TIFF wants them ascending by
        // tag, so a new field has to be inserted at its place in the caller's list.
        ByteWriter table;
        Bytes values;
        // The first byte behind the table: 2 for the entry count, 12 for each entry, 4 for the
        // link to the next directory. With `at` 8 and six fields that is 8 + 2 + 72 + 4 = 86.
        std::size_t valueAt = at + 2 + 12 * fields.size() + 4;
        little_ ? table.le16(static_cast<std::uint32_t>(fields.size())) : table.be16(static_cast<std::uint32_t>(fields.size()));
        for (const auto& field : fields) {
            table.append(u16({field.tag, field.type})).append(u32({field.count}));
            // An entry has four bytes for its value; a longer value is replaced there by its
            // offset. A value of exactly four bytes still stays inside.
            if (field.value.size() <= 4) {
                Bytes inlined = field.value;
                // Short values are left-aligned, so the filling goes behind them in both byte
                // orders: a big-endian short 7 becomes 00 07 00 00.
                inlined.resize(4, 0);
                table.append(inlined);
            } else {
                // Offsets count from the start of the layout, not of this directory, which is why
                // `at` must be the directory's real place. After a 6-byte value at 86, the next
                // long one is at 92.
                table.append(u32({static_cast<std::uint32_t>(valueAt + values.size())}));
                values.insert(values.end(), field.value.begin(), field.value.end());
                // Keeps the next value at an even offset, as TIFF asks. The added zero is not part
                // of the field's count.
                if (values.size() % 2 != 0) values.push_back(0);
            }
        }
        // A `next` of zero ends the chain of directories. The values must follow this link
        // directly, since valueAt was worked out with its four bytes included.
        table.append(u32({next})).append(values);
        return table.bytes();
    }

    using Offsets = std::map<std::string, std::size_t>;
    using Block = std::pair<std::string, std::function<Bytes(const Offsets&)>>;

    // The blocks in order, the first at offset 0.
    static std::pair<Bytes, Offsets> write(const std::vector<Block>& blocks) {
        // Empty during the first pass, so makers that look up a name must cope with its absence;
        // the `at` helpers below answer 0 then.
        Offsets offsets;
        // The first pass yields correct places although the offsets inside the blocks are still 0,
        // because an offset takes four bytes whatever its value. A maker whose length changed with
        // the offsets would leave the second pass pointing at the wrong places.
        for (int pass = 0; pass < 2; ++pass) {
            Bytes out;
            Offsets placed;
            for (const auto& [name, make] : blocks) {
                // The zero belongs to no block: it goes in before the place is recorded, so the
                // recorded offset is that of the block's first byte.
                if (out.size() % 2 != 0) out.push_back(0);
                placed[name] = out.size();
                // Makers get the offsets of the finished previous pass, not the ones being
                // collected, so a block may refer to those before and after it alike. Names must
                // be unique, since a repeated one would overwrite the earlier place.
                const Bytes bytes = make(offsets);
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
            offsets = placed;
            if (pass == 1) return {out, offsets};
        }
        return {};
    }

private:
    bool little_;
};

// Filler that repeats exactly for the same count and seed, since the standard fixes the numbers
// mt19937 yields. Unlike losslessJPEG it leaves each FF as it falls, so marker-like pairs can
// occur in it.
Bytes noise(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Sensor data as a lossless JPEG stream, as DNG and CR2 keep them: the frame, a Huffman table and
// the scan's header, then entropy-coded noise in which every FF is followed by a stuffed zero.
Bytes losslessJPEG(std::size_t count, unsigned seed) {
    // The segment lengths count their own two bytes but not the marker. The frame has 2 + 1 + 2 +
    // 2 + 1 + 3 = 11, the table 2 + 1 + 16 + 1 = 20 with a single code, and the scan 2 + 1 + 2 + 3
    // = 8. All headers together take 47 bytes.
    Bytes bytes = ByteWriter()
                      .raw({0xFF, 0xD8, 0xFF, 0xC3})
                      .be16(11)
                      .raw({14})
                      .be16(480)
                      .be16(640)
                      .raw({1, 1, 0x11, 0})
                      .raw({0xFF, 0xC4})
                      .be16(2 + 1 + 16 + 1)
                      .raw({0x00, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                      .raw({0xFF, 0xDA})
                      .be16(8)
                      .raw({1, 1, 0x00, 1, 0, 0})
                      .bytes();
    std::mt19937 random(seed);
    // Leaves room for the end marker, so the stream is exactly `count` bytes long. Below 49 the
    // loop never runs and the result is the 49 bytes of headers and end marker.
    while (bytes.size() + 2 < count) {
        const auto byte = static_cast<std::uint8_t>(random());
        // An FF needs two bytes here plus two for the end marker. With a count of 1000 and 997
        // bytes written, one free byte is left, so an FF drawn then turns into 00; otherwise it
        // would lack its stuffed zero and join the end marker.
        const bool roomForStuffing = bytes.size() + 4 <= count;
        bytes.push_back(byte == 0xFF && !roomForStuffing ? 0x00 : byte);
        if (byte == 0xFF && roomForStuffing) bytes.push_back(0x00);
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

// An EXIF directory of a few camera settings and the maker notes.
std::vector<Field> exifFields(const RawLayout& raw, const Bytes& makerNotes) {
    // The tags ascend, as a directory needs them. The notes go in as one opaque value, so a
    // directory inside them is not adjusted to its place in the file.
    return {raw.ratio(33434, 1, 250), raw.shortField(34855, {400}), RawLayout::text(36867, "2026:12:17 10:30:00"),
            RawLayout::blob(37500, makerNotes)};
}

// Maker notes that open with the maker's name and hold a small directory of their own.
Bytes makerNotes(const RawLayout& raw, std::string_view maker, std::size_t size) {
    // The inner directory is built as if it lay at 0, so its offsets count from its own first byte
    // and not from the maker's name or the file. Its second field has 8 bytes and is stored at 2 +
    // 24 + 4 = 30 from there.
    ByteWriter notes;
    notes.text(maker).append(raw.directory(0, {raw.shortField(1, {2}), raw.longField(2, {7, 8})}));
    return notes.padTo(size, 0x20).bytes();
}

}  // namespace

// A complete little-endian TIFF: the first directory links to the EXIF directory by a field and to
// the thumbnail's directory by its chain link. Its offsets count from its own header, so the block
// can be embedded anywhere unchanged, as jpegWithExif and heifWithExif do.
Bytes exifBlock() {
    const RawLayout raw(true);
    using O = RawLayout::Offsets;
    const Bytes thumbnail = jpeg(false);
    // Zero stands in for a name that has no place yet, which is the case for all names in the
    // first pass. A misspelt name would also give 0 in the second pass, without an error.
    const auto at = [](const O& o, const std::string& name) {
        const auto found = o.find(name);
        return found == o.end() ? 0U : static_cast<std::uint32_t>(found->second);
    };
    const std::vector<RawLayout::Block> blocks{
        {"header", [](const O&) { return ByteWriter().text("II").le16(42).le32(8).bytes(); }},
        {"ifd0",
         [&](const O& o) {
             // The place is a literal 8 because the header before it is 2 + 2 + 4 bytes long and
             // names that same offset. Six entries end at 86, and their long values of 6, 14, 8
             // and 8 bytes reach 122, where the EXIF directory begins.
             return raw.directory(8,
                                  {RawLayout::text(271, "Apple"), RawLayout::text(272, "iPhone 15 Pro"),
                                   raw.shortField(274, {1}), raw.ratio(282, 72, 1), raw.ratio(283, 72, 1),
                                   raw.longField(34665, {at(o, "exif")})},
                                  at(o, "ifd1"));
         }},
        {"exif",
         [&](const O& o) {
             // From 122, three entries end at 164; values of 8, 8 and 20 bytes follow, so the next
             // directory lies at 200.
             return raw.directory(at(o, "exif"), {raw.ratio(33434, 1, 120), raw.ratio(33437, 178, 100),
                                                  RawLayout::text(36867, "2026:12:17 10:30:00")});
         }},
        {"ifd1",
         [&](const O& o) {
             // All three values fit their entries, so this directory is just 2 + 36 + 4 = 42 bytes
             // and the thumbnail starts at 242. The thumbnail is made once outside the blocks,
             // which keeps the length stated here equal to the bytes written.
             return raw.directory(at(o, "ifd1"), {raw.shortField(259, {6}), raw.longField(513, {at(o, "thumbnail")}),
                                                  raw.longField(514, {static_cast<std::uint32_t>(thumbnail.size())})});
         }},
        {"thumbnail", [&](const O&) { return thumbnail; }}};
    return RawLayout::write(blocks).first;
}

Bytes jpegWithExif() {
    const Bytes exif = exifBlock();
    const Bytes plain = jpeg(false);
    // The segment length covers itself, the six-byte signature and the block, but not the marker;
    // being 16 bits wide, it limits the block to 65527 bytes. The signature needs its explicit
    // length, as a plain literal would end at the first zero. The plain picture's first two bytes
    // are dropped because the start marker has already been written.
    return ByteWriter()
        .raw({0xFF, 0xD8, 0xFF, 0xE1})
        .be16(static_cast<std::uint32_t>(2 + 6 + exif.size()))
        .text(std::string_view("Exif\0\0", 6))
        .append(exif)
        .append(Bytes(plain.begin() + 2, plain.end()))
        .bytes();
}

// Gives the label that cameraRaw puts first in the name of the file it makes.
std::string rawStyleName(RawStyle style) {
    switch (style) {
        case RawStyle::dng: return "dng";
        case RawStyle::nef: return "nef";
        case RawStyle::arw: return "arw";
        case RawStyle::cr2: return "cr2";
        case RawStyle::orf: return "orf";
        case RawStyle::rw2: return "rw2";
    }
    return "";
}

// Builds one raw file of the given style and reports where its preview and sensor data lie. The
// style picks the list of blocks, the flag may reorder it, and only then does RawLayout::write fix
// the offsets. The makers hold references to locals of this function, so the writing has to happen
// before it returns.
CameraRaw cameraRaw(RawStyle style, std::size_t sensorBytes, bool previewsAfterSensor) {
    // NEF is the one style written big-endian here; header, directories and maker notes all follow
    // this choice through `raw`.
    const bool little = style != RawStyle::nef;
    const RawLayout raw(little);
    const Bytes preview = jpeg(true);
    // Mixing in the style gives files of equal size but different style different sensor bytes, so
    // that a mix-up between them shows.
    const auto seed = static_cast<unsigned>(sensorBytes) + static_cast<unsigned>(style);
    // For these two styles the sensor data form a marked stream with an end of its own; for the
    // rest nothing in the bytes tells where they stop, only the directory's length does.
    const Bytes sensor = style == RawStyle::dng || style == RawStyle::cr2 ? losslessJPEG(sensorBytes, seed)
                                                                         : noise(sensorBytes, seed);
    const auto size = [](const Bytes& bytes) { return static_cast<std::uint32_t>(bytes.size()); };
    // Uncompressed picture of 16 by 12 pixels with 3 bytes each, 576 in all; the directories that
    // describe it must state the same dimensions.
    const Bytes thumbnail = noise(16 * 12 * 3, seed + 1);
    using O = RawLayout::Offsets;
    const auto at = [](const O& o, const std::string& name) {
        const auto found = o.find(name);
        return found == o.end() ? 0U : static_cast<std::uint32_t>(found->second);
    };
    std::vector<RawLayout::Block> blocks;
    // The returned maker outlives this call, so `magic` is captured by value. The header is always
    // 8 bytes and names offset 8, where the first directory must follow at once; CR2 has a longer
    // header and does not use this.
    const auto header = [&](std::uint16_t magic) {
        return [&raw, little, magic](const O&) {
            return ByteWriter().text(little ? "II" : "MM").append(raw.u16({magic})).append(raw.u32({8})).bytes();
        };
    };
    // The notes are rebuilt in both passes with the same length. `maker` is captured as a view and
    // not as a copy of the text, so it has to point at something lasting, such as a literal.
    const auto exif = [&](std::string_view maker, std::size_t notesSize) {
        return [&raw, maker, notesSize, at](const O& o) {
            return raw.directory(at(o, "exif"), exifFields(raw, makerNotes(raw, maker, notesSize)));
        };
    };
    // The returned maker keeps a copy of its own, so a temporary such as the result of jpeg(false)
    // can be handed in.
    const auto bytesOf = [](const Bytes& bytes) { return [bytes](const O&) { return bytes; }; };

    switch (style) {
        case RawStyle::dng:
            blocks = {{"header", header(42)},
                      {"ifd0",
                       [&](const O& o) {
                           // Describes the small thumbnail itself and reaches the other two
                           // directories through field 330, the raw one first. The two offsets
                           // take 8 bytes, so the entry points to them behind the table. With 15
                           // entries, the first long value lies at 8 + 2 + 180 + 4 = 194.
                           return raw.directory(
                               8, {raw.longField(254, {1}), raw.shortField(256, {16}), raw.shortField(257, {12}),
                                   raw.shortField(258, {8, 8, 8}), raw.shortField(259, {1}), raw.shortField(262, {2}),
                                   RawLayout::text(271, "Camera Maker"), RawLayout::text(272, "Camera Model DNG"),
                                   raw.longField(273, {at(o, "thumbnail")}), raw.shortField(277, {3}),
                                   raw.shortField(278, {12}), raw.longField(279, {size(thumbnail)}),
                                   raw.longField(330, {at(o, "raw ifd"), at(o, "preview ifd")}),
                                   raw.longField(34665, {at(o, "exif")}),
                                   {50706, byteType, 4, {1, 4, 0, 0}}});
                       }},
                      {"exif", exif(std::string_view("Apple iOS\0\0\x01MM", 14), 600)},
                      {"raw ifd",
                       [&](const O& o) {
                           // Reached through field 330 and not through the chain, so its own link
                           // stays 0. Fields 273 and 279 give the sensor data's place and length,
                           // and the length is that of the stream actually produced.
                           return raw.directory(at(o, "raw ifd"),
                                                {raw.longField(254, {0}), raw.shortField(256, {640}),
                                                 raw.shortField(257, {480}), raw.shortField(258, {16}),
                                                 raw.shortField(259, {7}), raw.shortField(262, {32803}),
                                                 raw.longField(273, {at(o, "sensor")}), raw.shortField(277, {1}),
                                                 raw.longField(279, {size(sensor)})});
                       }},
                      {"preview ifd",
                       [&](const O& o) {
                           // The preview is named with the same pair of fields, 273 and 279, as
                           // the sensor data; NEF uses 513 and 514 for it.
                           return raw.directory(at(o, "preview ifd"),
                                                {raw.longField(254, {1}), raw.shortField(259, {7}),
                                                 raw.longField(273, {at(o, "preview")}),
                                                 raw.longField(279, {size(preview)})});
                       }},
                      {"thumbnail", bytesOf(thumbnail)},
                      {"preview", bytesOf(preview)},
                      {"sensor", bytesOf(sensor)}};
            break;
        case RawStyle::nef:
            blocks = {{"header", header(42)},
                      {"ifd0",
                       [&](const O& o) {
                           // Much like the DNG's first directory, but field 330 lists the
                           // preview's directory before the raw one, so a reader may not rely on a
                           // fixed order of the two.
                           return raw.directory(
                               8, {raw.longField(254, {1}), raw.shortField(256, {16}), raw.shortField(257, {12}),
                                   raw.shortField(258, {8, 8, 8}), raw.shortField(259, {1}), raw.shortField(262, {2}),
                                   RawLayout::text(271, "NIKON CORPORATION"), RawLayout::text(272, "NIKON D750"),
                                   raw.longField(273, {at(o, "thumbnail")}), raw.shortField(277, {3}),
                                   raw.shortField(278, {12}), raw.longField(279, {size(thumbnail)}),
                                   raw.longField(330, {at(o, "preview ifd"), at(o, "raw ifd")}),
                                   raw.longField(34665, {at(o, "exif")})});
                       }},
                      {"exif", exif(std::string_view("Nikon\0\x02\x11\0\0", 10), 2400)},
                      {"preview ifd",
                       [&](const O& o) {
                           // Place and length of the preview stand in 513 and 514, so a reader
                           // that looks only at 273 and 279 would miss it.
                           return raw.directory(at(o, "preview ifd"),
                                                {raw.longField(254, {1}), raw.shortField(259, {6}),
                                                 raw.longField(513, {at(o, "preview")}),
                                                 raw.longField(514, {size(preview)})});
                       }},
                      {"raw ifd",
                       [&](const O& o) {
                           return raw.directory(at(o, "raw ifd"),
                                                {raw.longField(254, {0}), raw.shortField(256, {640}),
                                                 raw.shortField(257, {480}), raw.shortField(258, {14}),
                                                 raw.shortField(259, {34713}), raw.shortField(262, {32803}),
                                                 raw.longField(273, {at(o, "sensor")}), raw.shortField(277, {1}),
                                                 raw.longField(279, {size(sensor)})});
                       }},
                      {"thumbnail", bytesOf(thumbnail)},
                      {"preview", bytesOf(preview)},
                      {"sensor", bytesOf(sensor)}};
            break;
        case RawStyle::arw:
            blocks = {{"header", header(42)},
                      {"ifd0",
                       [&](const O& o) {
                           // Here the first directory points at the preview directly. This style
                           // has no separate thumbnail block, so the preview is the only picture
                           // that can move behind the sensor data.
                           return raw.directory(
                               8, {raw.longField(254, {1}), raw.shortField(259, {6}), RawLayout::text(271, "SONY"),
                                   RawLayout::text(272, "ILCE-7M3"), raw.longField(330, {at(o, "raw ifd")}),
                                   raw.longField(513, {at(o, "preview")}), raw.longField(514, {size(preview)}),
                                   raw.longField(34665, {at(o, "exif")})});
                       }},
                      {"exif", exif("SONY DSC \0\0\0", 1200)},
                      {"raw ifd",
                       [&](const O& o) {
                           return raw.directory(at(o, "raw ifd"),
                                                {raw.longField(254, {0}), raw.shortField(256, {640}),
                                                 raw.shortField(257, {480}), raw.shortField(258, {12}),
                                                 raw.shortField(259, {32767}), raw.shortField(262, {32803}),
                                                 raw.longField(273, {at(o, "sensor")}), raw.shortField(277, {1}),
                                                 raw.longField(279, {size(sensor)})});
                       }},
                      {"preview", bytesOf(preview)},
                      {"sensor", bytesOf(sensor)}};
            break;
        case RawStyle::cr2:
            blocks = {{"header",
                       [&](const O& o) {
                           // This header is 2 + 2 + 4 + 2 + 2 + 4 = 16 bytes long, so the first
                           // directory lies at 16 instead of 8. Its last field leads straight to
                           // the directory of the sensor data, which is otherwise the fourth in
                           // the chain.
                           return ByteWriter()
                               .text("II")
                               .le16(42)
                               .le32(16)
                               .text("CR")
                               .raw({2, 0})
                               .le32(at(o, "ifd3"))
                               .bytes();
                       }},
                      {"ifd0",
                       [&](const O& o) {
                           // The four directories are linked by their `next` values, ifd0 to ifd3,
                           // and not by field 330. The first one names the preview.
                           return raw.directory(
                               16,
                               {raw.shortField(256, {16}), raw.shortField(257, {12}), raw.shortField(258, {8, 8, 8}),
                                raw.shortField(259, {6}), RawLayout::text(271, "Canon"),
                                RawLayout::text(272, "Canon EOS 5D Mark III"), raw.longField(273, {at(o, "preview")}),
                                raw.longField(279, {size(preview)}), raw.longField(34665, {at(o, "exif")})},
                               at(o, "ifd1"));
                       }},
                      {"exif",
                       [&](const O& o) {
                           // Canon's notes are a bare directory.
                           const Bytes notes = raw.directory(0, {raw.shortField(1, {6}), raw.longField(2, {1, 2, 3})});
                           // The notes' offsets count from the start of the notes, since their
                           // directory was built for place 0.
                           return raw.directory(at(o, "exif"), exifFields(raw, notes));
                       }},
                      {"ifd1",
                       [&](const O& o) {
                           // The length stated here and the block further down come from separate
                           // calls of jpeg(false); the two calls have to give the same length.
                           return raw.directory(at(o, "ifd1"),
                                                {raw.shortField(259, {6}), raw.longField(513, {at(o, "thumbnail jpeg")}),
                                                 raw.longField(514, {size(jpeg(false))})},
                                                at(o, "ifd2"));
                       }},
                      {"ifd2",
                       [&](const O& o) {
                           return raw.directory(at(o, "ifd2"),
                                                {raw.shortField(256, {16}), raw.shortField(257, {12}),
                                                 raw.shortField(258, {8, 8, 8}), raw.shortField(259, {1}),
                                                 raw.shortField(262, {2}), raw.longField(273, {at(o, "thumbnail")}),
                                                 raw.shortField(277, {3}), raw.longField(279, {size(thumbnail)})},
                                                at(o, "ifd3"));
                       }},
                      {"ifd3",
                       [&](const O& o) {
                           // The end of the chain. It gives only the place and length of the
                           // sensor data, without dimensions; those are in the frame header of the
                           // lossless stream.
                           return raw.directory(at(o, "ifd3"),
                                                {raw.shortField(259, {6}), raw.longField(273, {at(o, "sensor")}),
                                                 raw.longField(279, {size(sensor)})});
                       }},
                      {"thumbnail jpeg", bytesOf(jpeg(false))},
                      {"thumbnail", bytesOf(thumbnail)},
                      {"preview", bytesOf(preview)},
                      {"sensor", bytesOf(sensor)}};
            break;
        case RawStyle::orf:
            // The preview lives in the maker notes, and the sensor data follow them.
            blocks = {{"header", header(0x4F52)},
                      {"ifd0",
                       [&](const O& o) {
                           // One directory describes the sensor data directly, so there are no
                           // sub-directories. The preview has no field here at all and is found
                           // only by way of the EXIF directory's maker notes.
                           return raw.directory(
                               8, {raw.longField(254, {0}), raw.shortField(256, {640}), raw.shortField(257, {480}),
                                   raw.shortField(258, {12}), raw.shortField(259, {1}), raw.shortField(262, {32803}),
                                   RawLayout::text(271, "OLYMPUS IMAGING CORP.  "), RawLayout::text(272, "E-M10"),
                                   raw.longField(273, {at(o, "sensor")}), raw.shortField(277, {1}),
                                   raw.longField(279, {size(sensor)}), raw.longField(34665, {at(o, "exif")})});
                       }},
                      {"exif",
                       [&](const O& o) {
                           ByteWriter notes;
                           notes.append(makerNotes(raw, std::string_view("OLYMPUS\0II\x03\0", 12), 256))
                               .append(preview)
                               .fill(64, 0);
                           // The notes are longer than four bytes, so directory() puts them, and
                           // the preview in them, behind the EXIF table. The preview is no block
                           // of its own, which leaves it out of the reordering below and makes
                           // previewAt 0.
                           return raw.directory(at(o, "exif"), exifFields(raw, notes.bytes()));
                       }},
                      {"sensor", bytesOf(sensor)}};
            break;
        case RawStyle::rw2:
            // The preview is a value of IFD0's own tag for it.
            blocks = {{"header", header(0x55)},
                      {"ifd0",
                       [&](const O& o) {
                           // The preview is stored behind this directory's table like any long
                           // value, so the first directory spans the whole picture and the EXIF
                           // block starts after it. Fields 273 and 280 both carry the sensor
                           // data's offset.
                           return raw.directory(
                               8, {{1, undefined, 4, {'0', '3', '1', '0'}}, raw.shortField(2, {640}),
                                   raw.shortField(3, {480}), RawLayout::blob(46, preview),
                                   RawLayout::text(271, "Panasonic"), RawLayout::text(272, "DC-G9"),
                                   raw.longField(273, {at(o, "sensor")}), raw.shortField(278, {480}),
                                   raw.longField(279, {size(sensor)}), raw.longField(280, {at(o, "sensor")}),
                                   raw.longField(34665, {at(o, "exif")})});
                       }},
                      {"exif", exif("Panasonic\0\0\0", 800)},
                      {"sensor", bytesOf(sensor)}};
            break;
    }
    if (previewsAfterSensor) {
        // The names must match those in the lists above, since a picture block under another name
        // would stay in front of the sensor data.
        const auto isPicture = [](const RawLayout::Block& block) {
            return block.first == "thumbnail jpeg" || block.first == "thumbnail" || block.first == "preview";
        };
        // The sensor data are the last block that is no picture.
        std::ranges::stable_partition(blocks, [&](const RawLayout::Block& block) { return !isPicture(block); });
    }
    // Moving blocks needs no other change, because the makers look up places by name. Header and
    // first directory are no pictures and the partition is stable, so they stay in front and the
    // literal offsets 8 and 16 remain true. ORF and RW2 have no picture blocks, so only their
    // label changes.
    auto [bytes, offsets] = RawLayout::write(blocks);
    // The label tells the cases apart, for example "dng (previews last), 4096 bytes of sensor
    // data". Every style has a block named "sensor", so that lookup finds a real place.
    CameraRaw made{rawStyleName(style) + (previewsAfterSensor ? " (previews last), " : ", ") +
                       std::to_string(sensorBytes) + " bytes of sensor data",
                   bytes, 0, offsets["sensor"]};
    // Stays 0 for the styles that keep the preview inside another block; 0 is the header's place
    // and so cannot be a preview's.
    made.previewAt = offsets.contains("preview") ? offsets["preview"] : 0;
    return made;
}

}  // namespace carving

namespace carving {
namespace {

// The length comes first, is big-endian and counts the 8 bytes of length and type as well: a
// payload of 16 bytes gives 24. Boxes are thus built from the innermost outwards, each needing its
// finished payload.
Bytes box(std::string_view type, const Bytes& payload) {
    return ByteWriter().be32(static_cast<std::uint32_t>(8 + payload.size())).text(type).append(payload).bytes();
}

// The 16 identifying bytes count as payload, so the contents begin 24 bytes into the box.
Bytes uuidBox(std::initializer_list<std::uint8_t> uuid, const Bytes& payload) {
    return box("uuid", ByteWriter().raw(uuid).append(payload).bytes());
}

// A track whose one sample is `size` bytes at `offset` of the file.
Bytes track(std::uint32_t id, std::string_view format, std::uint32_t offset, std::uint32_t size) {
    // The leading zero is the version and flags that such a box opens with, and the 1 is the
    // number of entries. The sample description itself is only zeros under the given format code.
    const Bytes stsd = box("stsd", ByteWriter().be32(0).be32(1).append(box(format, Bytes(70, 0))).bytes());
    // Each table has a single entry, together saying: one chunk with one sample of `size` bytes.
    // The chunk offset is 64 bits wide, written as a zero upper half and `offset`, so the track's
    // length is the same for any offset, as isoMediaRaw's two passes need.
    const Bytes stbl =
        box("stbl", ByteWriter()
                        .append(stsd)
                        .append(box("stts", ByteWriter().be32(0).be32(1).be32(1).be32(1).bytes()))
                        .append(box("stsc", ByteWriter().be32(0).be32(1).be32(1).be32(1).be32(1).bytes()))
                        .append(box("stsz", ByteWriter().be32(0).be32(size).be32(1).bytes()))
                        .append(box("co64", ByteWriter().be32(0).be32(1).be32(0).be32(offset).bytes()))
                        .bytes());
    const Bytes mdia =
        box("mdia", ByteWriter()
                        .append(box("mdhd", ByteWriter().be32(0).fill(20, 0).bytes()))
                        .append(box("hdlr", ByteWriter().be32(0).be32(0).text("vide").fill(13, 0).bytes()))
                        .append(box("minf", stbl))
                        .bytes());
    // The track header's payload is 4 + 8 + 4 + 68 = 84 bytes, the size of its version 0 form; the
    // id comes after the two times.
    return box("trak", ByteWriter()
                           .append(box("tkhd", ByteWriter().be32(1).fill(8, 0).be32(id).fill(68, 0).bytes()))
                           .append(mdia)
                           .bytes());
}

}  // namespace

// Makes a HEIF file whose media data hold the EXIF block and noise in either order. Only the order
// inside mdat changes with the flag; the boxes before it and the total length stay the same.
Bytes heifWithExif(std::size_t codedBytes, bool exifFirst) {
    const Bytes ftyp = box("ftyp", ByteWriter().text("heic").be32(0).text("mif1").text("heic").bytes());
    const Bytes meta = box("meta", ByteWriter()
                                       .be32(0)
                                       .append(box("hdlr", ByteWriter().be32(0).be32(0).text("pict").fill(13, 0).bytes()))
                                       .append(box("pitm", ByteWriter().be32(0).be16(1).bytes()))
                                       .bytes());
    // The leading 6 is the distance from the end of that number to the TIFF header, which is the
    // length of the signature in between.
    const Bytes exif = ByteWriter().be32(6).text(std::string_view("Exif\0\0", 6)).append(exifBlock()).bytes();
    const Bytes coded = noise(codedBytes, static_cast<unsigned>(codedBytes));
    ByteWriter media;
    if (exifFirst) media.append(exif).append(coded);
    else media.append(coded).append(exif);
    return ByteWriter().append(ftyp).append(meta).append(box("mdat", media.bytes())).bytes();
}

// Builds a CR3-like file: type box, movie box, preview box, then media data with the preview and
// the sensor data back to back. The preview is stored twice, in its own box and in mdat, and the
// reported place is that of the copy in mdat.
CameraRaw isoMediaRaw(std::size_t sensorBytes, bool previewExif) {
    const RawLayout tiff(true);
    const auto seed = static_cast<unsigned>(sensorBytes);
    const Bytes thumbnail = jpeg(false);
    // With the flag set, the preview carries an EXIF block with a thumbnail of its own, so a JPEG
    // start also occurs inside the preview.
    const Bytes preview = previewExif ? jpegWithExif() : jpeg(true);
    const Bytes sensor = noise(sensorBytes, seed);
    const auto header = ByteWriter().text("II").le16(42).le32(8).bytes();
    // Each metadata box gets a small TIFF of its own, with header and directory at 8. Its offsets
    // count from that header, so it stays valid wherever the box lands, and it is little-endian
    // although the boxes around it are big-endian.
    const auto directory = [&](const std::vector<Field>& fields) {
        return ByteWriter().append(header).append(tiff.directory(8, fields)).bytes();
    };
    const Bytes ftyp = box("ftyp", ByteWriter().text("crx ").be32(1).text("crx ").text("isom").bytes());
    // Every length is known before the offsets are: the boxes are written twice, the second time
    // with the media data's place.
    std::uint32_t mdatAt = 0;
    Bytes moov;
    Bytes previewBox;
    // The movie box lies before the media data yet has to name their place. The first pass, with
    // mdatAt 0, is run for the lengths; the second writes the same lengths with the right offsets.
    for (int pass = 0; pass < 2; ++pass) {
        const Bytes canon = uuidBox(
            {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0, 0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48},
            ByteWriter()
                .append(box("CNCV", ByteWriter().text("CanonCR3_001/00.09.00/00.00.00").bytes()))
                .append(box("CCTP", ByteWriter()
                                        .be32(0)
                                        .be32(1)
                                        .be32(2)
                                        .append(box("CCDT", Bytes(16, 0)))
                                        .append(box("CCDT", Bytes(16, 0)))
                                        .bytes()))
                .append(box("CMT1", directory({RawLayout::text(271, "Canon"), RawLayout::text(272, "Canon EOS R5"),
                                               tiff.shortField(274, {1})})))
                .append(box("CMT2", directory(exifFields(tiff, Bytes(8, 0)))))
                .append(box("CMT3", directory({tiff.shortField(1, {6}), tiff.longField(2, {1, 2, 3})})))
                .append(box("CMT4", directory({tiff.shortField(0, {2})})))
                .append(
                    box("THMB",
                        ByteWriter()
                            .be32(0)
                            .be16(160)
                            .be16(120)
                            .be32(static_cast<std::uint32_t>(thumbnail.size()))
                            .be32(0)
                            .append(thumbnail)
                            .bytes()))
                .bytes());
        const auto previewSize = static_cast<std::uint32_t>(preview.size());
        // The added 8 skips the header of mdat, as sample offsets point at the data. With mdatAt
        // 5000 and a preview of 3000 bytes, the first track points at 5008 and the second at 8008.
        moov = box("moov",
                   ByteWriter()
                       .append(canon)
                       .append(box("mvhd", ByteWriter().be32(0).fill(96, 0).bytes()))
                       .append(track(1, "CRAW", mdatAt + 8, previewSize))
                       .append(track(2, "CRAW", mdatAt + 8 + previewSize, static_cast<std::uint32_t>(sensor.size())))
                       .bytes());
        previewBox = uuidBox(
            {0xEA, 0xF4, 0x2B, 0x5E, 0x1C, 0x98, 0x4B, 0x88, 0xB9, 0xFB, 0xB7, 0xDC, 0x40, 0x6E, 0x4D, 0x16},
            ByteWriter()
                .be32(0)
                .be32(1)
                .append(box(
                    "PRVW",
                    ByteWriter().be32(0).be16(1).be16(160).be16(120).be16(1).be32(previewSize).append(preview).bytes()))
                .bytes());
        // Has to list exactly the boxes written before mdat, in step with the file put together
        // below; a box added there but not here would shift both tracks' offsets.
        mdatAt = static_cast<std::uint32_t>(ftyp.size() + moov.size() + previewBox.size());
    }
    ByteWriter file;
    file.append(ftyp).append(moov).append(previewBox);
    // The preview must come before the sensor data, since the second track's offset and the
    // returned sensor place both assume its length in front.
    file.append(box("mdat", ByteWriter().append(preview).append(sensor).bytes()));
    return {std::string(previewExif ? "cr3 (EXIF in its preview), " : "cr3, ") + std::to_string(sensorBytes) +
                " bytes of sensor data",
            file.bytes(), mdatAt + 8U,
            mdatAt + 8U + preview.size()};
}

}  // namespace carving
