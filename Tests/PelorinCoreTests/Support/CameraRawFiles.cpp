#include "PelorinCoreTests/Support/CameraRawFiles.hpp"

#include <functional>
#include <map>
#include <optional>
#include <random>

namespace carving {
namespace {

enum Type : std::uint16_t { byteType = 1, ascii = 2, shortType = 3, longType = 4, rational = 5, undefined = 7 };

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
    Field shortField(std::uint16_t tag, std::initializer_list<std::uint32_t> values) const {
        return {tag, shortType, static_cast<std::uint32_t>(values.size()), u16(values)};
    }
    Field longField(std::uint16_t tag, std::initializer_list<std::uint32_t> values) const {
        return {tag, longType, static_cast<std::uint32_t>(values.size()), u32(values)};
    }
    static Field text(std::uint16_t tag, std::string_view value) {
        Bytes bytes(value.begin(), value.end());
        bytes.push_back(0);
        return {tag, ascii, static_cast<std::uint32_t>(bytes.size()), bytes};
    }
    Field ratio(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) const {
        return {tag, rational, 1, u32({numerator, denominator})};
    }
    static Field blob(std::uint16_t tag, const Bytes& bytes) {
        return {tag, undefined, static_cast<std::uint32_t>(bytes.size()), bytes};
    }

    // A directory at `at`: its table, then the values that do not fit their entries.
    Bytes directory(std::size_t at, const std::vector<Field>& fields, std::uint32_t next = 0) const {
        ByteWriter table;
        Bytes values;
        std::size_t valueAt = at + 2 + 12 * fields.size() + 4;
        little_ ? table.le16(static_cast<std::uint32_t>(fields.size())) : table.be16(static_cast<std::uint32_t>(fields.size()));
        for (const auto& field : fields) {
            table.append(u16({field.tag, field.type})).append(u32({field.count}));
            if (field.value.size() <= 4) {
                Bytes inlined = field.value;
                inlined.resize(4, 0);
                table.append(inlined);
            } else {
                table.append(u32({static_cast<std::uint32_t>(valueAt + values.size())}));
                values.insert(values.end(), field.value.begin(), field.value.end());
                if (values.size() % 2 != 0) values.push_back(0);
            }
        }
        table.append(u32({next})).append(values);
        return table.bytes();
    }

    using Offsets = std::map<std::string, std::size_t>;
    using Block = std::pair<std::string, std::function<Bytes(const Offsets&)>>;

    // The blocks in order, the first at offset 0.
    static std::pair<Bytes, Offsets> write(const std::vector<Block>& blocks) {
        Offsets offsets;
        for (int pass = 0; pass < 2; ++pass) {
            Bytes out;
            Offsets placed;
            for (const auto& [name, make] : blocks) {
                if (out.size() % 2 != 0) out.push_back(0);
                placed[name] = out.size();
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

Bytes noise(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Sensor data as a lossless JPEG stream, as DNG and CR2 keep them.
Bytes losslessJPEG(std::size_t count, unsigned seed) {
    Bytes bytes = ByteWriter().raw({0xFF, 0xD8, 0xFF, 0xC3}).be16(11).fill(9, 0x10).bytes();
    const Bytes data = noise(count - bytes.size() - 2, seed);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

// An EXIF directory of a few camera settings and the maker notes.
std::vector<Field> exifFields(const RawLayout& raw, const Bytes& makerNotes) {
    return {raw.ratio(33434, 1, 250), raw.shortField(34855, {400}), RawLayout::text(36867, "2026:12:17 10:30:00"),
            RawLayout::blob(37500, makerNotes)};
}

// Maker notes that open with the maker's name and hold a small directory of their own.
Bytes makerNotes(const RawLayout& raw, std::string_view maker, std::size_t size) {
    ByteWriter notes;
    notes.text(maker).append(raw.directory(0, {raw.shortField(1, {2}), raw.longField(2, {7, 8})}));
    return notes.padTo(size, 0x20).bytes();
}

}  // namespace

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

CameraRaw cameraRaw(RawStyle style, std::size_t sensorBytes) {
    const bool little = style != RawStyle::nef;
    const RawLayout raw(little);
    const Bytes preview = jpeg(true);
    const auto seed = static_cast<unsigned>(sensorBytes) + static_cast<unsigned>(style);
    const Bytes sensor = style == RawStyle::dng || style == RawStyle::cr2 ? losslessJPEG(sensorBytes, seed)
                                                                         : noise(sensorBytes, seed);
    const auto size = [](const Bytes& bytes) { return static_cast<std::uint32_t>(bytes.size()); };
    const Bytes thumbnail = noise(16 * 12 * 3, seed + 1);
    using O = RawLayout::Offsets;
    const auto at = [](const O& o, const std::string& name) {
        const auto found = o.find(name);
        return found == o.end() ? 0U : static_cast<std::uint32_t>(found->second);
    };
    std::vector<RawLayout::Block> blocks;
    const auto header = [&](std::uint16_t magic) {
        return [&raw, little, magic](const O&) {
            return ByteWriter().text(little ? "II" : "MM").append(raw.u16({magic})).append(raw.u32({8})).bytes();
        };
    };
    const auto exif = [&](std::string_view maker, std::size_t notesSize) {
        return [&raw, maker, notesSize, at](const O& o) {
            return raw.directory(at(o, "exif"), exifFields(raw, makerNotes(raw, maker, notesSize)));
        };
    };
    const auto bytesOf = [](const Bytes& bytes) { return [bytes](const O&) { return bytes; }; };

    switch (style) {
        case RawStyle::dng:
            blocks = {{"header", header(42)},
                      {"ifd0",
                       [&](const O& o) {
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
                           return raw.directory(at(o, "raw ifd"),
                                                {raw.longField(254, {0}), raw.shortField(256, {640}),
                                                 raw.shortField(257, {480}), raw.shortField(258, {16}),
                                                 raw.shortField(259, {7}), raw.shortField(262, {32803}),
                                                 raw.longField(273, {at(o, "sensor")}), raw.shortField(277, {1}),
                                                 raw.longField(279, {size(sensor)})});
                       }},
                      {"preview ifd",
                       [&](const O& o) {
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
                           return raw.directory(at(o, "exif"), exifFields(raw, notes));
                       }},
                      {"ifd1",
                       [&](const O& o) {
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
                           return raw.directory(at(o, "exif"), exifFields(raw, notes.bytes()));
                       }},
                      {"sensor", bytesOf(sensor)}};
            break;
        case RawStyle::rw2:
            // The preview is a value of IFD0's own tag for it.
            blocks = {{"header", header(0x55)},
                      {"ifd0",
                       [&](const O& o) {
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
    auto [bytes, offsets] = RawLayout::write(blocks);
    CameraRaw made{rawStyleName(style) + ", " + std::to_string(sensorBytes) + " bytes of sensor data", bytes, 0,
                   offsets["sensor"]};
    made.previewAt = offsets.contains("preview") ? offsets["preview"] : 0;
    return made;
}

}  // namespace carving
