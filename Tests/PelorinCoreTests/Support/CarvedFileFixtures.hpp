#pragma once
// Small files of the formats the carving engine resolves, built byte by byte so each test shows
// exactly the structure it is about, and a raw image that places them at chosen offsets.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace carving {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
public:
    ByteWriter& raw(std::initializer_list<std::uint8_t> values);
    ByteWriter& text(std::string_view value);
    ByteWriter& fill(std::size_t count, std::uint8_t value);
    ByteWriter& le16(std::uint32_t value);
    ByteWriter& le32(std::uint32_t value);
    ByteWriter& be16(std::uint32_t value);
    ByteWriter& be32(std::uint32_t value);
    ByteWriter& append(const Bytes& bytes);
    // Pads with `value` up to a total of `size` bytes.
    ByteWriter& padTo(std::size_t size, std::uint8_t value = 0);
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A baseline JPEG that decodes: APP0, optionally an APP1 holding an EXIF thumbnail (a JPEG of its
// own, SOI to EOI), then the tables, frame and scan of a real 16 × 16 photo.
Bytes jpeg(bool withExifThumbnail);
// A JPEG whose marker chain is sound but whose scan data (with stuffed zeros and restart markers)
// cannot be decoded: it has no Huffman tables.
Bytes jpegWithUndecodableScan();
// SOI and APP0, then bytes that are not a marker, an EOI at `firstEnd`, more bytes and a second EOI.
Bytes jpegWithBrokenChain(std::size_t firstEnd, std::size_t size);
// An ID3v2.4 tag without frames of its own, then `frames` MPEG 1 layer III frames of 417 bytes.
Bytes mp3(std::size_t frames);
// A stored ZIP with one member, and a comment of `commentLength` bytes after the end record.
Bytes zip(std::string_view memberName, std::size_t commentLength = 0);
// An ISO base media file: "ftyp" with the brand, "mdat" of `mediaBytes`, and optionally "moov".
Bytes isoMedia(std::string_view brand, std::size_t mediaBytes, bool withMoov);
Bytes sqlite(std::uint16_t pageSizeField, std::uint32_t pageCount, std::size_t size);
// A RIFF file of the form whose one "data" chunk runs to the declared size, padded to `size`.
Bytes riff(std::string_view form, std::uint32_t declaredSize, std::size_t size);
Bytes bitmap(std::uint32_t declaredSize, std::uint32_t pixelOffset, std::size_t size);
// A compound file whose first sector mentions `streamName` as UTF-16LE, padded to `size`.
Bytes compoundFile(std::u16string_view streamName, std::size_t size);
// A compound file as office programs write it, in 512-byte sectors: the header, its allocation
// table, the directory (the root and one stream) and the stream `content` (4 KiB or more).
Bytes compoundDocument(std::u16string_view streamName, const Bytes& content);

// A MIDI file of two tracks, the second of `notes` notes, each track closed by its end-of-track event.
Bytes midi(std::size_t notes);
// A Blender file of 64-bit pointers, little-endian: a few blocks, `dataBlocks` of 4 KiB, then "ENDB".
Bytes blender(std::size_t dataBlocks);
// An RTF document of `paragraphs` paragraphs with escaped braces, a hex escape and binary data.
Bytes rtf(std::size_t paragraphs);
// A RAR archive of the current layout: main header, one stored member of `dataBytes`, end block.
Bytes rar(std::size_t dataBytes);

// What fills a raw image around the files placed in it: cleared space, the leftovers of
// encrypted or compressed files (random bytes from a fixed seed), or of text files.
enum class Filler { zero, random, text };

// A raw image of `size` bytes of filler with files placed in it.
class RawImage {
public:
    explicit RawImage(std::size_t size, bool randomFill = false);
    RawImage(std::size_t size, Filler filler);
    RawImage& place(std::size_t offset, const Bytes& bytes);
    const Bytes& bytes() const { return bytes_; }
    std::filesystem::path write(const std::filesystem::path& path) const;

private:
    Bytes bytes_;
};

}  // namespace carving
