/*
 * Puts together small files in memory for carving tests and lays them into a raw image. The
 * builders chain calls on a ByteWriter, which appends each piece in order, so a length or offset
 * field is right only if it agrees with what is appended around it; where a size depends on
 * content, that part is built first and measured. Some formats can be followed to their end, while
 * others carry just the fields a test varies, with filler behind them. RawImage then copies
 * finished bytes over its filler and writes the result to disk.
 */
#include "CarvedFileFixtures.hpp"

#include <algorithm>
#include <fstream>
#include <random>

#include "PelorinCore/Engine/FormatChecksums.hpp"

namespace carving {

ByteWriter& ByteWriter::raw(std::initializer_list<std::uint8_t> values) {
    bytes_.insert(bytes_.end(), values);
    return *this;
}

ByteWriter& ByteWriter::text(std::string_view value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
}

ByteWriter& ByteWriter::fill(std::size_t count, std::uint8_t value) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
}

// The casts keep the low 8 bits of each shift, so le16(0x12345) writes 45 23 and drops the rest
// without notice. They also spare the braced list a narrowing error.
ByteWriter& ByteWriter::le16(std::uint32_t v) { return raw({std::uint8_t(v), std::uint8_t(v >> 8)}); }
ByteWriter& ByteWriter::le32(std::uint32_t v) {
    return raw({std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}
ByteWriter& ByteWriter::be16(std::uint32_t v) { return raw({std::uint8_t(v >> 8), std::uint8_t(v)}); }
ByteWriter& ByteWriter::be32(std::uint32_t v) {
    return raw({std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

ByteWriter& ByteWriter::append(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// This can only grow the data. Once `size` is reached nothing is cut or reported, so callers must
// pass offsets that lie ahead of what they have written.
ByteWriter& ByteWriter::padTo(std::size_t size, std::uint8_t value) {
    if (bytes_.size() < size) fill(size - bytes_.size(), value);
    return *this;
}

// Everything after SOI and APP0 of a real 16 × 16 photo: two quantisation tables, the frame,
// four Huffman tables and the scan.
Bytes photoBody() {
    const std::string_view hex =
    "ffdb004300030202020202030202020303030304060404040404080606050609080a0a090809090a0c0f0c0a0b0e0b09"
    "090d110d0e0f101011100a0c12131210130f101010ffdb00430103030304030408040408100b090b1010101010101010"
    "101010101010101010101010101010101010101010101010101010101010101010101010101010101010ffc000110800"
    "10001003012200021101031101ffc400160001010100000000000000000000000000060809ffc4002510000201020504"
    "03010000000000000000010211030400051221310607087122415161ffc4001501010100000000000000000000000000"
    "000102ffc4002311000200040505000000000000000000000102001121410304051214316181b1d1ffda000c03010002"
    "110311003f00a7fa6fca8e9bba57b0ccae22e4a29a219c06a80b6c7546e624998e38e484799f7ae8d80a598bdebadb68"
    "543499a58807e2c489de40dc7b88c630657df0cfe884ce2e2f34d40d0ca492a594c8201981ee3ee7f70f732f29e854e9"
    "7b3b4b7baab4cdbd5d6948d4d92567486e60b01ebf98132c8cdb712676dc5ad23f7d4569fa0f05392988b5a1524f4a10"
    "44fbd3c9b88fffd9";
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

Bytes jpeg(bool withExifThumbnail) {
    ByteWriter w;
    // The APP0 length counts itself but not the marker: 2 + 4 for "JFIF" + 10 = 16.
    w.raw({0xFF, 0xD8, 0xFF, 0xE0}).be16(16).text("JFIF").raw({0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    if (withExifThumbnail) {
        // These 20 bytes end in an EOI of their own inside the APP1 segment. A reader that stops
        // at the first FF D9 would cut the photo short; one that steps over segments by their
        // length passes it.
        const Bytes thumbnail = ByteWriter()
                                    .raw({0xFF, 0xD8, 0xFF, 0xDB})
                                    .be16(6)
                                    .raw({0, 1, 2, 3})
                                    .raw({0xFF, 0xDA})
                                    .be16(4)
                                    .raw({7, 7, 0x11, 0x22, 0xFF, 0xD9})
                                    .bytes();
        // 2 for the length itself, 6 for the identifier and 20 for the thumbnail make 28. The
        // view's explicit count keeps the two zero bytes, before which a plain literal would end.
        w.raw({0xFF, 0xE1})
            .be16(static_cast<std::uint32_t>(2 + 6 + thumbnail.size()))
            .text(std::string_view("Exif\0\0", 6));
        w.append(thumbnail);
    }
    return w.append(photoBody()).bytes();
}

Bytes jpegWithUndecodableScan() {
    ByteWriter w;
    w.raw({0xFF, 0xD8, 0xFF, 0xE0}).be16(16).text("JFIF").raw({0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    // Each length again includes its own two bytes: 67 = 2 + 65, then 17 = 2 + 15 and 12 = 2 + 10.
    // A wrong one would break the marker chain.
    w.raw({0xFF, 0xDB}).be16(67).fill(65, 0x10);
    w.raw({0xFF, 0xC0}).be16(17).raw({8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    w.raw({0xFF, 0xDA}).be16(12).raw({3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0});
    // Each run is 44 bytes: 40 of filler, a stuffed FF 00 and a restart marker. The markers go
    // from D0 to D7, so a ninth run would write D8, which is SOI.
    for (int block = 0; block < 8; ++block) {
        w.fill(40, static_cast<std::uint8_t>(0x20 + block)).raw({0xFF, 0x00}).raw({0xFF, std::uint8_t(0xD0 + block)});
    }
    w.raw({0xFF, 0xD9});
    return w.bytes();
}

// `firstEnd` is the offset just past the first EOI: with 1000 and a size of 3000, the EOIs stand
// at 998 and 2998. The head takes 20 bytes, so `firstEnd` must be at least 22 and `size` at least
// `firstEnd` + 2.
Bytes jpegWithBrokenChain(std::size_t firstEnd, std::size_t size) {
    ByteWriter w;
    w.raw({0xFF, 0xD8, 0xFF, 0xE0}).be16(16).text("JFIF").raw({0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    w.padTo(firstEnd - 2, 0x42).raw({0xFF, 0xD9}).padTo(size - 2, 0x43).raw({0xFF, 0xD9});
    return w.bytes();
}

Bytes mp3(std::size_t frames) {
    ByteWriter w;
    w.text("ID3").raw({4, 0, 0, 0, 0, 0, 0});
    // This frame header means 128 kbit/s at 44.1 kHz without padding: 144 × 128000 / 44100 rounds
    // down to 417 bytes, 4 of header and 413 of filler.
    for (std::size_t i = 0; i < frames; ++i) w.raw({0xFF, 0xFB, 0x90, 0x00}).fill(413, 0x55);
    return w.bytes();
}

Bytes zip(std::string_view memberName, std::size_t commentLength) {
    const std::string_view content = "Carved member content";
    ByteWriter w;
    w.raw({'P', 'K', 3, 4}).le16(20).le16(0).le16(0).le32(0).le32(0);
    w.le32(static_cast<std::uint32_t>(content.size())).le32(static_cast<std::uint32_t>(content.size()));
    w.le16(static_cast<std::uint32_t>(memberName.size())).le16(0).text(memberName).text(content);
    // The directory starts where the member ends: 30 bytes of local header, the name and 21 of
    // content, so at 56 for a name of five letters.
    const auto directoryOffset = static_cast<std::uint32_t>(w.bytes().size());
    w.raw({'P', 'K', 1, 2}).le16(20).le16(20).le16(0).le16(0).le32(0).le32(0);
    w.le32(static_cast<std::uint32_t>(content.size())).le32(static_cast<std::uint32_t>(content.size()));
    w.le16(static_cast<std::uint32_t>(memberName.size())).le16(0).le16(0).le16(0).le16(0).le32(0).le32(0);
    w.text(memberName);
    const auto directorySize = static_cast<std::uint32_t>(w.bytes().size()) - directoryOffset;
    w.raw({'P', 'K', 5, 6}).le16(0).le16(0).le16(1).le16(1).le32(directorySize).le32(directoryOffset);
    // The length field has 16 bits while the fill writes the full count, so `commentLength` must
    // not pass 65535.
    w.le16(static_cast<std::uint32_t>(commentLength)).fill(commentLength, 'c');
    return w.bytes();
}

Bytes isoMedia(std::string_view brand, std::size_t mediaBytes, bool withMoov) {
    ByteWriter w;
    // The box size of 20 holds only for a brand of four characters.
    w.be32(20).text("ftyp").text(brand).be32(0x200).text(brand);
    w.be32(static_cast<std::uint32_t>(8 + mediaBytes)).text("mdat").fill(mediaBytes, 0x11);
    if (withMoov) w.be32(72).text("moov").fill(64, 0x22);
    return w.bytes();
}

Bytes sqlite(std::uint16_t pageSizeField, std::uint32_t pageCount, std::size_t size) {
    // The literal's closing zero is part of the signature, hence the count of 16. The page size
    // then lands at byte 16 and the page count at byte 28. Neither is compared with `size`, so the
    // fields and the real length may disagree.
    return ByteWriter()
        .text(std::string_view("SQLite format 3\0", 16))
        .be16(pageSizeField)
        .fill(10, 0)
        .be32(pageCount)
        .padTo(size)
        .bytes();
}

Bytes riff(std::string_view form, std::uint32_t declaredSize, std::size_t size) {
    // The RIFF size leaves out its own 8-byte header, and the chunk size also the form and the
    // chunk header. A declared 1000 gives 992 and 980; below 20 the subtraction would wrap.
    return ByteWriter()
        .text("RIFF")
        .le32(declaredSize - 8)
        .text(form)
        .text("data")
        .le32(declaredSize - 20)
        .padTo(size, 0x55)
        .bytes();
}

Bytes bitmap(std::uint32_t declaredSize, std::uint32_t pixelOffset, std::size_t size) {
    return ByteWriter()
        .text("BM")
        .le32(declaredSize)
        .le32(0)
        .le32(pixelOffset)
        .le32(40)  // an information header of one pixel, 24 bits deep
        .le32(1)
        .le32(1)
        .le16(1)
        .le16(24)
        .padTo(size, 0x66)
        .bytes();
}

Bytes compoundFile(std::u16string_view streamName, std::size_t size) {
    ByteWriter w;
    w.raw({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}).padTo(1024, 0);
    for (const char16_t c : streamName) w.le16(c);
    return w.padTo(size, 0).bytes();
}

Bytes compoundDocument(std::u16string_view streamName, const Bytes& content) {
    constexpr std::uint32_t freeSector = 0xFFFFFFFF;
    constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
    constexpr std::uint32_t tableSector = 0xFFFFFFFD;
    constexpr std::size_t sector = 512;
    // Rounded up to whole sectors. The table has room for 128 entries and two are taken, so
    // `content` may fill 126 sectors at most, 64,512 bytes; more would push the directory out of
    // sector 1.
    const std::size_t contentSectors = (content.size() + sector - 1) / sector;
    ByteWriter w;
    w.raw({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}).fill(16, 0);
    w.le16(0x3E).le16(3).le16(0xFFFE).le16(9).le16(6).fill(6, 0);
    // The 4096 is the size below which a stream belongs in the mini stream. There is none here,
    // which is why the content must not be shorter.
    w.le32(0).le32(1).le32(1).le32(0).le32(4096).le32(endOfChain).le32(0).le32(endOfChain).le32(0);
    w.le32(0);
    for (int i = 1; i < 109; ++i) w.le32(freeSector);
    // Sector 0 is the table, 1 the directory, the stream's chain runs on from 2.
    w.le32(tableSector).le32(endOfChain);
    // Content sector i is file sector 2 + i and its entry names the next, 3 + i. For 12,288 bytes,
    // entries 2 to 24 hold 3 to 25 and entry 25 ends the chain.
    for (std::size_t i = 0; i < contentSectors; ++i) {
        w.le32(i + 1 == contentSectors ? endOfChain : static_cast<std::uint32_t>(3 + i));
    }
    w.padTo(2 * sector, 0xFF);
    // One directory entry of 128 bytes. The name field is 64 bytes and its length counts a closing
    // zero character, so a name may have 31 characters.
    const auto entry = [&w](std::u16string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
                            std::uint32_t size) {
        ByteWriter named;
        for (const char16_t c : name) named.le16(c);
        w.append(named.padTo(64, 0).bytes()).le16(static_cast<std::uint32_t>(2 * name.size() + 2));
        w.raw({type, 1}).le32(0xFFFFFFFF).le32(0xFFFFFFFF).le32(child).fill(16 + 4 + 16, 0);
        w.le32(start).le32(size).le32(0);
    };
    entry(u"Root Entry", 5, 1, endOfChain, 0);
    entry(streamName, 2, 0xFFFFFFFF, 2, static_cast<std::uint32_t>(content.size()));
    // Two blank entries complete the four that fill the 512-byte directory sector; without them
    // the content would not start at sector 2.
    for (int unused = 0; unused < 2; ++unused) {
        w.fill(64 + 2, 0).raw({0, 0}).le32(0xFFFFFFFF).le32(0xFFFFFFFF).le32(0xFFFFFFFF).fill(16 + 4 + 16 + 12, 0);
    }
    return w.append(content).padTo((3 + contentSectors) * sector, 0).bytes();
}

Bytes midi(std::size_t notes) {
    ByteWriter tempo;
    tempo.raw({0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0});
    ByteWriter track;
    for (std::size_t i = 0; i < notes; ++i) {
        const auto key = static_cast<std::uint8_t>(48 + i % 24);
        // Eight bytes a note: on at once, then off after 0x60 = 96 ticks, which is one quarter
        // note by the header's division. The delta times stay below 0x80, so one byte holds each.
        track.raw({0, 0x90, key, 0x40, 0x60, 0x80, key, 0x40});
    }
    track.raw({0, 0xFF, 0x2F, 0});
    const Bytes first = tempo.bytes();
    const Bytes second = track.bytes();
    return ByteWriter()
        .text("MThd")
        .be32(6)
        .be16(1)
        .be16(2)
        .be16(96)
        .text("MTrk")
        .be32(static_cast<std::uint32_t>(first.size()))
        .append(first)
        .text("MTrk")
        .be32(static_cast<std::uint32_t>(second.size()))
        .append(second)
        .bytes();
}

Bytes blender(std::size_t dataBlocks) {
    ByteWriter w;
    w.text("BLENDER-v300");
    // The block header is 24 bytes, with the 64-bit pointer written as two halves. `code` must be
    // exactly four bytes, so the shorter "OB" is passed with its zeros.
    const auto block = [&](std::string_view code, std::size_t length, std::uint8_t content) {
        w.text(code).le32(static_cast<std::uint32_t>(length)).le32(0x1000).le32(0x7F00).le32(0).le32(1);
        w.fill(length, content);
    };
    block("REND", 72, 1);
    block(std::string_view("GLOB", 4), 1024, 2);
    for (std::size_t i = 0; i < dataBlocks; ++i) {
        block(i % 2 == 0 ? std::string_view("DATA") : std::string_view("OB\0\0", 4), 4096, 'd');
    }
    block("DNA1", 512, 'n');
    block("ENDB", 0, 0);
    return w.bytes();
}

Bytes rtf(std::size_t paragraphs) {
    ByteWriter w;
    w.text("{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}}\r\n");
    for (std::size_t i = 0; i < paragraphs; ++i) {
        w.text("{\\pard Line " + std::to_string(i) + " holds \\{ a brace \\} and caf\\'e9.\\par}\r\n");
    }
    // The four bytes after "\bin4 " are raw data, though the first and last are '}' and '{'. A
    // reader has to skip them by count instead of taking them as group marks.
    w.text("{\\*\\blob \\bin4 ").raw({0x7D, 0x00, 0xFF, 0x7B}).text("}");
    return w.text("}").bytes();
}

namespace {

// The block's header fields after the CRC-32 and the size that precedes them.
Bytes rarBlock(const Bytes& fields) {
    // One byte is enough for the size only while the fields stay under 128 bytes. The checksum
    // covers this byte and the fields: for {1, 0, 0} it runs over 03 01 00 00.
    Bytes sized{static_cast<std::uint8_t>(fields.size())};
    sized.insert(sized.end(), fields.begin(), fields.end());
    return ByteWriter().le32(pelorin::FormatChecksums::crc32(sized)).append(sized).bytes();
}

Bytes varInt(std::size_t value) {
    Bytes bytes;
    // Seven bits a byte, lowest first, with the top bit set while more follow: 12288 becomes 80
    // 60. Testing at the end gives zero its one byte.
    do {
        bytes.push_back(static_cast<std::uint8_t>((value & 0x7F) | (value >= 0x80 ? 0x80 : 0)));
        value >>= 7;
    } while (value != 0);
    return bytes;
}

}  // namespace

Bytes rar(std::size_t dataBytes) {
    const Bytes size = varInt(dataBytes);
    Bytes file{2, 2};
    file.insert(file.end(), size.begin(), size.end());
    file.push_back(0);  // file flags
    // The size is written twice, as packed and as unpacked size, which are equal because the
    // member is stored.
    file.insert(file.end(), size.begin(), size.end());
    for (const std::uint8_t field : {0x20, 0, 1, 8}) file.push_back(field);  // attributes, method, system, name
    const std::string_view name = "data.bin";
    file.insert(file.end(), name.begin(), name.end());
    return ByteWriter()
        .raw({'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00})
        .append(rarBlock({1, 0, 0}))
        .append(rarBlock(file))
        .fill(dataBytes, 'r')
        .append(rarBlock({5, 0, 0}))
        .bytes();
}

RawImage::RawImage(std::size_t size, bool randomFill) : RawImage(size, randomFill ? Filler::random : Filler::zero) {}

RawImage::RawImage(std::size_t size, Filler filler) : bytes_(size, 0) {
    if (filler == Filler::random) {
        // The fixed seed gives the same filler in each run, so offsets found in one run hold in
        // the next.
        std::mt19937_64 random(20261214);
        std::generate(bytes_.begin(), bytes_.end(), [&] { return static_cast<std::uint8_t>(random()); });
    } else if (filler == Filler::text) {
        constexpr std::string_view line = "The quick brown fox jumps over the lazy dog, 0123456789 times.\n";
        for (std::size_t at = 0; at < size; ++at) bytes_[at] = static_cast<std::uint8_t>(line[at % line.size()]);
    }
}

// Overwrites the filler, or whatever was placed there before. The bytes must fit wholly inside the
// image, as nothing here extends it.
RawImage& RawImage::place(std::size_t offset, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return *this;
}

std::filesystem::path RawImage::write(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    return path;
}

}  // namespace carving
