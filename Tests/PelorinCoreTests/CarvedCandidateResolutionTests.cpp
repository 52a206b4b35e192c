/*
 * Builds small synthetic disk images and checks what the carving code makes of the file that
 * begins at a given byte: its length, integrity, extension, category and notes, or that it is no
 * file at all. Builders lay out the bytes of each format by hand, and resolve() writes them to a
 * temporary image and runs a single candidate through the resolver. The table in cases() covers
 * many formats, while PDF and MP3 have tables of their own, because their ends depend on
 * cross-references or on chains of frames. The last test instead runs the whole engine over a
 * simulated medium and limits how many bytes it may read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "Support/CarvedFileFixtures.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using carving::ByteWriter;
using pelorin::RescueFileCategory;
using pelorin::RescueIntegrity;

using rescuesupport::everyCategory;

// What a resolved candidate must report. The comparison is exact, down to the wording of the
// notes, so a change to a message in the resolver has to be repeated in the table.
struct Expected {
    // Counted from the first byte of the candidate, not of the source's end; it is signed like the
    // byteLength it is compared with.
    std::int64_t length;
    RescueIntegrity integrity;
    std::string extension;
    RescueFileCategory category;
    // Holds the format's display name, with a remark behind a dash where the end was declared,
    // guessed or cut short.
    std::string notes;
};

// One row of the table: a source, the signature it is tried against and the outcome. The signature
// is given outright, so no search for it takes place.
struct Case {
    std::string name;
    // Looked up by spec(), which throws on an id the catalog does not hold, so a misspelt id fails
    // the test instead of passing as a rejected candidate.
    std::string id;
    Bytes bytes;  // the whole source; the candidate starts at its first byte
    // Absent means that the resolver must reject the bytes, either as no sound file or as one
    // whose category is not enabled.
    std::optional<Expected> expected;
    // Rows that leave this out accept every category; narrowing it tests that a sound file is
    // dropped when its category is not wanted.
    std::set<RescueFileCategory> enabled = everyCategory;
};

// The header of a Unicode mail archive stating `size` bytes, with its CRC, padded to `total`.
Bytes mailArchiveHeader(std::uint32_t size, std::size_t total) {
    // The checksum field at 4 is left zero here and filled in later. The fields before the first
    // padding end at 16, and the stated size goes to offset 184.
    Bytes bytes = ByteWriter()
                      .text("!BDN")
                      .le32(0)
                      .text("SM")
                      .le16(23)
                      .le16(19)
                      .raw({1, 1})
                      .padTo(184)
                      .le32(size)
                      .le32(0)
                      .padTo(512, 0x80)
                      .bytes();
    // Covers bytes 8 to 478, which include the size at 184, so it has to be computed after the
    // size is in place. The checksum's own field at 4 to 7 lies outside the range, and writing it
    // afterwards does not change the sum.
    const std::uint32_t crc = pelorin::FormatChecksums::pstCRC(std::span(bytes).subspan(8, 471));
    // Stored with the lowest byte first, as in the header's other numbers.
    for (std::size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return ByteWriter().append(bytes).padTo(total, 0x61).bytes();
}

// Hands back the catalog's row for an id, so the tests use the same signature data as the engine.
const pelorin::FileSignatureSpec& spec(const std::string& id) {
    for (const auto& row : pelorin::FileSignatureCatalog::allSignatures()) {
        if (row.id == id) return row;
    }
    // There is no row to return a reference to, and the exception makes the running test fail with
    // the id as its message.
    throw std::invalid_argument(id);
}

std::int64_t sizeOf(const Bytes& bytes) { return static_cast<std::int64_t>(bytes.size()); }

// A JPEG whose scan data run to the end of the source without an EOI.
Bytes jpegWithEndlessScan(bool withThumbnail, std::size_t size) {
    ByteWriter w;
    // SOI takes 2 bytes and APP0 another 18 (its marker and a stated length of 16), so the next
    // segment begins at 20.
    w.raw({0xFF, 0xD8, 0xFF, 0xE0}).be16(16).text("JFIF").raw({0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    if (withThumbnail) {
        // The stated length of 166 counts its own 2 bytes, the 6 of the Exif name, 150 of filler
        // and the 8 of the thumbnail below. The view is given its length because the two zero
        // bytes would otherwise end the string early.
        w.raw({0xFF, 0xE1}).be16(166).text(std::string_view("Exif\0\0", 6)).fill(150, 0x33);
        w.raw({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x00, 0xFF, 0xD9});  // the thumbnail's EOI ends at 188
    }
    // The filler 0x5A contains no 0xFF, so no marker can turn up between the start of the scan and
    // the end of the source.
    return w.raw({0xFF, 0xDA}).be16(4).raw({1, 2}).padTo(size, 0x5A).bytes();
}

// A gzip header with the given extra flags and system, padded to 3,000 bytes.
Bytes gzipHeader(std::uint8_t extraFlags, std::uint8_t system) {
    // The five zeros are the flags and the modification time; with no flags set, the header has no
    // optional fields and ends after 10 bytes. The two parameters fill its last 2 bytes, which
    // lets a row spoil one of them and leave the rest valid.
    return ByteWriter().raw({0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, extraFlags, system}).padTo(3000, 0x66).bytes();
}

// A GIF of one pixel, padded to `size` bytes by a comment, with bytes after its trailer.
Bytes gif(std::size_t size) {
    // Every part but the comment has a fixed length, 39 bytes in all with the trailer, so the
    // comment's text takes size - 39. For 64 bytes that is 25: the text runs from 22 to 46, its
    // terminator stands at 47 (size - 17 = 47), the image follows at 48 and the trailer is byte
    // 63.
    ByteWriter w;
    w.text("GIF89a").le16(1).le16(1).raw({0x80, 0, 0}).raw({0, 0, 0, 255, 255, 255});  // two colours
    // The comment's length has to fit in one byte and must not be zero, since a zero would end the
    // comment at once; that limits `size` to 40 to 294.
    w.raw({0x21, 0xFE, static_cast<std::uint8_t>(size - 39)}).padTo(size - 17, 'x').raw({0});
    // Clear code, colour 0 and end code, three bits each.
    w.raw({0x2C}).le16(0).le16(0).le16(1).le16(1).raw({0}).raw({2, 2, 0x44, 0x01, 0});
    // The filler lies behind the trailer and must not count towards the length the test expects.
    return w.raw({0x3B}).padTo(size + 40, 'y').bytes();
}

// A Photoshop document of one channel, 4 × 2 pixels of 8 bits: colour mode data of 200 bytes, one
// image resource, layer information of 6 bytes, then its rows raw or packed (`packedRows`, each
// unpacking to 4 bytes), followed by 40 bytes of another file.
Bytes photoshop(const std::vector<Bytes>& packedRows = {}) {
    ByteWriter w;
    // In order: version 1, six reserved zeros, 1 channel, height 2, width 4, 8 bits per channel
    // and colour mode 1. One channel of 2 rows by 4 pixels at a byte each makes 8 bytes of raw
    // image data.
    w.text("8BPS").be16(1).fill(6, 0).be16(1).be32(2).be32(4).be16(8).be16(1);
    w.be32(200).fill(200, 0x11);
    // The resource's data are 5 bytes but take up 6, because odd data are padded to an even
    // length. The section length adds that up as signature, id, empty name, data length and padded
    // data, 18 bytes, while the inner length still says 5.
    w.be32(4 + 2 + 2 + 4 + 6).text("8BIM").be16(0x0409).raw({0, 0}).be32(5).fill(5, 0x22).raw({0});
    // The length field of the layer information ends at 26 + 204 + 22 + 4 = 256, the number of
    // checked bytes that the row with raw image data expects.
    w.be32(6).fill(6, 0x33);
    if (packedRows.empty()) {
        // Compression 0: the 8 bytes follow as they are. The document then ends at 256 + 6 + 2 + 8
        // = 272, the declared size in the expected notes.
        w.be16(0).fill(8, 0x44);
    } else {
        // Compression 1: the packed length of every row comes first and the rows only after all of
        // those lengths, hence the two loops.
        w.be16(1);
        for (const auto& row : packedRows) w.be16(static_cast<std::uint32_t>(row.size()));
        for (const auto& row : packedRows) w.append(row);
    }
    return w.fill(40, 'y').bytes();
}

// A Fujifilm raw file: its header lists a JPEG preview at 160, the sensor data's header of 64
// bytes and 2,000 bytes of sensor data, in that order; 40 bytes of another file follow.
Bytes fujifilmRaw() {
    // The preview is a complete JPEG in its own right, so the row also checks that the raw file is
    // not cut at the preview's end.
    const Bytes preview = carving::jpeg(false);
    const auto previewEnd = static_cast<std::uint32_t>(160 + preview.size());
    // The header holds three pairs of offset and length from byte 84 on, with the offsets counted
    // from the start of the file. Each part begins where the one before it ends, so the last pair,
    // previewEnd + 64 and 2000, sets the end of the file. The 40 bytes behind it belong to no
    // pair.
    return ByteWriter()
        .text("FUJIFILMCCD-RAW 0201FF383501")
        .padTo(84, 0)
        .be32(160)
        .be32(static_cast<std::uint32_t>(preview.size()))
        .be32(previewEnd)
        .be32(64)
        .be32(previewEnd + 64)
        .be32(2000)
        .padTo(160, 0)
        .append(preview)
        .fill(64, 0x21)
        .fill(2000, 0x5C)
        .fill(40, 'f')
        .bytes();
}

// The integrity expected follows how the end was found. Rows whose notes take the end from a
// declared size expect good, and rows whose length was guessed or whose header states more bytes
// than the source holds expect partial. Rows that come in pairs differ in one detail, such as a
// version or an offset, so that a failure points at the check for that detail.
std::vector<Case> cases() {
    using enum RescueIntegrity;
    using enum RescueFileCategory;
    const Bytes exif = carving::jpeg(true);
    // Its first 1000 bytes serve again in the row with a signature inside the scan. Both rows
    // expect all 2000 bytes, so the signature must not change the result.
    const Bytes endless = jpegWithEndlessScan(false, 2000);
    const Bytes undecodable = carving::jpegWithUndecodableScan();
    const Bytes thumbnail = carving::jpeg(false);
    constexpr std::ptrdiff_t afterAPP0 = 20;
    // Inserts a second APP1 segment's worth of bytes right behind APP0, where a marker is due, so
    // the chain of segments stays intact. The length adds 2 bytes for itself, 6 for the Exif name
    // and the whole thumbnail; if it were wrong, the walk would land inside the thumbnail.
    const Bytes thumbnailInUndecodable = ByteWriter()
                                             .append(Bytes(undecodable.begin(), undecodable.begin() + afterAPP0))
                                             .raw({0xFF, 0xE1})
                                             .be16(static_cast<std::uint32_t>(2 + 6 + thumbnail.size()))
                                             .text(std::string_view("Exif\0\0", 6))
                                             .append(thumbnail)
                                             .append(Bytes(undecodable.begin() + afterAPP0, undecodable.end()))
                                             .bytes();
    // Drops the last 40 bytes of a sound photo and goes on with a different image that has its own
    // end marker. The expected length is that of the photo less 40, so the end must fall at the
    // second start of image and not at the FF D9 further on.
    const Bytes cutIntoAnotherImage = ByteWriter()
                                          .append(Bytes(exif.begin(), exif.end() - 40))
                                          .raw({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x01, 0x02})
                                          .raw({0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9})
                                          .fill(100, 0)
                                          .bytes();
    const Bytes zipWithComment = carving::zip("notes/readme.txt", 100);
    // One row cuts off the last 22 bytes, the size of an end record without a comment. What counts
    // then is the local header of 30 bytes, the 16 characters of the name and the 21 bytes of
    // data, 67 in all.
    const Bytes plainZip = carving::zip("notes/readme.txt");
    // Tried with all categories enabled and with archives alone. The second must be rejected: a
    // ZIP holding a Word document counts as a document and does not fall back to being a plain
    // archive.
    const Bytes docx = carving::zip("word/document.xml");
    // The first box states 20 bytes and the second 300, which 8 bytes of header and 292 of filler
    // make up. The last states 0, meaning that it runs to the end of the file; carving cannot tell
    // where that is, so the row expects 20 + 300 = 320.
    const Bytes ftypFreeAndOpenEnded = ByteWriter()
                                           .be32(20)
                                           .text("ftypisom")
                                           .be32(0x200)
                                           .text("isom")
                                           .be32(300)
                                           .text("free")
                                           .fill(292, 0)
                                           .be32(0)
                                           .text("mdat")
                                           .fill(600, 0x11)
                                           .bytes();
    const Bytes rawPhotoshop = photoshop();
    // In PackBits, 0xFD repeats the next byte 4 times, so the first row unpacks to the 4 bytes of
    // the width. In the second, 0x01 copies 2 bytes and 0xFF repeats the 3 twice, again 4. The
    // damaged variant in the table has 0xFE there, which repeats it 3 times and gives 5, without
    // changing the packed length.
    const Bytes packedPhotoshop = photoshop({{0xFD, 0x10}, {0x01, 1, 2, 0xFF, 3}});
    const Bytes song = carving::midi(10);
    Bytes songWithoutEnd = song;
    // Only the value of the last byte changes, so both sequences have the same expected length and
    // the integrity alone tells them apart.
    songWithoutEnd.back() = 0x01;
    const Bytes scene = carving::blender(1);
    const Bytes letter = carving::rtf(3);
    const Bytes archived = carving::rar(100);
    Bytes archivedWithBrokenEnd = archived;
    // One flipped bit near the end is enough to make the end block's check fail. The row then
    // expects the 40 bytes behind the archive to be included, since no verified end stops the
    // length before them.
    archivedWithBrokenEnd[archivedWithBrokenEnd.size() - 4] ^= 1;
    const Bytes raf = fujifilmRaw();
    // The part of the raw file whose structure can be checked, up to the end of the preview; the
    // expected notes quote it next to the declared size.
    const auto previewEnd = std::to_string(160 + thumbnail.size());
    // Puts 40 equal bytes behind a file to show that its end is found and not just taken from the
    // end of the source. The byte is chosen to tempt the format in question: a run of closing
    // braces behind the RTF would move its end if the count went on past the last group.
    const auto followed = [](const Bytes& bytes, std::uint8_t by) {
        return ByteWriter().append(bytes).fill(40, by).bytes();
    };
    // The SQLite rows show how lengths come from pages. A stored page size of 1 stands for 65,536,
    // so 2 pages make 131,072 bytes. With 4096-byte pages, a source of 100,000 bytes holds 24
    // whole ones, hence 98,304 of the 409,600 stated. For bitmaps the offset of the pixels must
    // lie inside the file and behind its 14-byte file header: 54 passes, while 13 and 600 in a
    // file of 600 bytes are rejected.
    return {
        // Colour mode data, resources and layer information are stepped over by their lengths; raw
        // rows are taken on the size the header gives them.
        {"photoshop with raw rows", "psd", rawPhotoshop,
         Expected{sizeOf(rawPhotoshop) - 40, good, "psd", photo,
                  "Adobe Photoshop Document \u2014 end taken from its declared size of 272 bytes (256 checked)"}},
        {"photoshop with packed rows", "psd", packedPhotoshop,
         Expected{sizeOf(packedPhotoshop) - 40, excellent, "psd", photo, "Adobe Photoshop Document"}},
        // The second row unpacks to 5 bytes: overwritten there.
        {"photoshop whose row does not unpack to its width", "psd", photoshop({{0xFD, 0x10}, {0x01, 1, 2, 0xFE, 3}}),
         Expected{sizeOf(packedPhotoshop) - 40, partial, "psd", photo, "Adobe Photoshop Document"}},
        {"photoshop of no channels", "psd",
         ByteWriter().text("8BPS").be16(1).fill(6, 0).be16(0).be32(2).be32(4).be16(8).be16(1).padTo(300, 0).bytes(),
         std::nullopt},
        {"midi", "midi", followed(song, 'M'), Expected{sizeOf(song), excellent, "mid", audio, "MIDI Sequence"}},
        {"midi whose last track lost its end", "midi", followed(songWithoutEnd, 'M'),
         Expected{sizeOf(song), partial, "mid", audio, "MIDI Sequence"}},
        {"blender", "blender", followed(scene, 'B'),
         Expected{sizeOf(scene), excellent, "blend", other, "Blender 3D Project"}},
        // A closing brace escaped or inside binary data closes no group.
        {"rtf", "rtf", followed(letter, '}'),
         Expected{sizeOf(letter), excellent, "rtf", document, "Rich Text Document"}},
        {"rar", "rar5", followed(archived, 'R'), Expected{sizeOf(archived), excellent, "rar", archive, "RAR Archive"}},
        {"rar whose end block does not check out", "rar5", followed(archivedWithBrokenEnd, 'R'),
         Expected{sizeOf(archived) + 40, partial, "rar", archive, "RAR Archive"}},
        // The older layout's marker without a sound archive header behind it is no archive.
        {"rar of the older layout without its archive header", "rar5",
         ByteWriter().text("Rar!").raw({0x1A, 0x07, 0x00}).padTo(3000, 'R').bytes(), std::nullopt},
        // Its preview is its own, not a photo behind it; its sensor data are taken on their size.
        {"fujifilm raw", "raf", raf,
         Expected{sizeOf(raf) - 40, good, "raf", rawPhoto,
                  "Fujifilm RAW (RAF) \u2014 end taken from its declared size of " + std::to_string(sizeOf(raf) - 40) +
                      " bytes (" + previewEnd + " checked)"}},
        // Cut by the end of the source.
        {"bmp larger than the source", "bmp", carving::bitmap(2000, 54, 700),
         Expected{700, partial, "bmp", photo, "BMP Bitmap Image \u2014 700 of the 2000 bytes its header states"}},
        {"jpeg with an EXIF thumbnail", "jpeg", exif,
         Expected{sizeOf(exif), excellent, "jpg", photo, "JPEG Image \u2014 EXIF-safe full frame"}},
        {"jpeg whose scan does not decode", "jpeg", carving::jpegWithUndecodableScan(),
         Expected{sizeOf(carving::jpegWithUndecodableScan()), partial, "jpg", photo, "JPEG Image"}},
        {"jpeg with a broken chain", "jpeg", carving::jpegWithBrokenChain(300, 600),
         Expected{300, partial, "jpg", photo, "JPEG Image"}},
        // Random bytes after FF D8 FF E0 "end" at their first FF D9, but show no photo.
        {"random bytes after a start of image", "jpeg",
         ByteWriter().raw({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}).fill(40, 0x4A).raw({0xFF, 0xD9}).fill(100, 0).bytes(),
         std::nullopt},
        {"jpeg without end, an EOI in its thumbnail", "jpeg", jpegWithEndlessScan(true, 2000),
         Expected{188, good, "jpg", photo, "JPEG Image"}},
        {"jpeg without any EOI", "jpeg", jpegWithEndlessScan(false, 2000),
         Expected{2000, partial, "jpg", photo, "JPEG Image"}},
        // Four bytes of a Zstandard signature in its scan data are no file of their own.
        {"jpeg without any EOI, a bare signature in its scan", "jpeg",
         ByteWriter()
             .append(Bytes(endless.begin(), endless.begin() + 1000))
             .raw({0x28, 0xB5, 0x2F, 0xFD})
             .padTo(2000, 0x5A)
             .bytes(),
         Expected{2000, partial, "jpg", photo, "JPEG Image"}},
        // Its thumbnail is a photo of its own, but the marker chain steps over it.
        {"undecodable jpeg holding a thumbnail that is a photo", "jpeg", thumbnailInUndecodable,
         Expected{sizeOf(thumbnailInUndecodable), partial, "jpg", photo, "JPEG Image \u2014 EXIF-safe full frame"}},
        // Cut in its scan, where another image's start stands (one that shows no photo of its own).
        {"jpeg running into another start of image", "jpeg", cutIntoAnotherImage,
         Expected{sizeOf(exif) - 40, partial, "jpg", photo, "JPEG Image \u2014 EXIF-safe full frame"}},
        // Its samples are taken on the size of their chunk.
        {"wav within the source", "wav", carving::riff("WAVE", 800, 1000),
         Expected{800, good, "wav", audio, "WAV PCM Audio \u2014 end taken from its declared size of 800 bytes (21 checked)"}},
        // Cut by the end of the source.
        {"wav larger than the source", "wav", carving::riff("WAVE", 2000, 1000),
         Expected{1000, partial, "wav", audio, "WAV PCM Audio \u2014 1000 of the 2000 bytes its header states"}},
        {"bmp", "bmp", carving::bitmap(600, 54, 700),
         Expected{600, good, "bmp", photo, "BMP Bitmap Image \u2014 end taken from its declared size of 600 bytes (54 checked)"}},
        {"bmp with pixels at 13", "bmp", carving::bitmap(600, 13, 700), std::nullopt},
        // Cut by the end of the source: kept where the header says more than "BM".
        {"bmp larger than the source, no bitmap header", "bmp",
         ByteWriter().text("BM").le32(5000).le32(0).le32(54).padTo(700, 0x66).bytes(), std::nullopt},
        {"cab larger than the source", "cab",
         ByteWriter().text("MSCF").le32(0).le32(5000).le32(0).le32(44).le32(0).raw({3, 1}).padTo(700, 0x66).bytes(),
         Expected{700, partial, "cab", archive,
                  "Microsoft Cabinet Archive (CAB) \u2014 700 of the 5000 bytes its header states"}},
        {"cab of an unknown version larger than the source", "cab",
         ByteWriter().text("MSCF").le32(0).le32(5000).le32(0).le32(44).le32(0).raw({9, 9}).padTo(700, 0x66).bytes(),
         std::nullopt},
        {"woff2 larger than the source", "woff2",
         ByteWriter().text("wOF2").be32(0x00010000).be32(5000).padTo(700, 0x66).bytes(),
         Expected{700, partial, "woff2", other, "WOFF2 Web Font \u2014 700 of the 5000 bytes its header states"}},
        {"woff2 of an unknown flavour larger than the source", "woff2",
         ByteWriter().text("wOF2").text("abcd").be32(5000).padTo(700, 0x66).bytes(), std::nullopt},
        {"bmp with pixels at its end", "bmp", carving::bitmap(600, 600, 700), std::nullopt},
        {"sqlite with 64 KiB pages", "sqlite", carving::sqlite(1, 2, 140'000),
         Expected{131'072, good, "sqlite", database,
                  "SQLite 3 Database \u2014 end taken from its declared size of 131072 bytes (100 checked)"}},
        {"sqlite without a page count", "sqlite", carving::sqlite(4096, 0, 100'000),
         Expected{65'536, partial, "sqlite", database, "SQLite 3 Database \u2014 length guessed"}},
        // Cut by the end of the source: the whole pages that survived.
        {"sqlite larger than the source", "sqlite", carving::sqlite(4096, 100, 100'000),
         Expected{98'304, partial, "sqlite", database,
                  "SQLite 3 Database \u2014 98304 of the 409600 bytes its header states"}},
        {"sqlite with odd pages", "sqlite", carving::sqlite(1000, 2, 100'000), std::nullopt},
        {"pst within the source", "pst", mailArchiveHeader(2000, 3000),
         Expected{2000, good, "pst", database,
                  "Microsoft Outlook Mail Archive (PST) \u2014 end taken from its declared size of 2000 bytes (512 checked)"}},
        {"docx", "zip_ooxml", docx,
         Expected{sizeOf(docx), excellent, "docx", document, "Microsoft Word Document (DOCX)"}},
        {"docx when only archives are wanted", "zip_ooxml", docx, std::nullopt, {archive}},
        {"plain zip for archives",
         "zip_ooxml",
         plainZip,
         Expected{sizeOf(plainZip), excellent, "zip", archive, "ZIP / Office (DOCX·XLSX·PPTX·EPUB)"},
         {archive}},
        {"plain zip when only documents are wanted", "zip_ooxml", plainZip, std::nullopt, {document}},
        {"zip with a comment", "zip_ooxml", ByteWriter().append(zipWithComment).fill(500, 0).bytes(),
         Expected{sizeOf(zipWithComment), excellent, "zip", archive, "ZIP / Office (DOCX·XLSX·PPTX·EPUB)"}},
        // Cut: as far as its local headers and their sizes reach.
        {"zip without an end record", "zip_ooxml", Bytes(plainZip.begin(), plainZip.end() - 22),
         Expected{30 + 16 + 21, partial, "zip", archive, "ZIP / Office (DOCX·XLSX·PPTX·EPUB)"}},
        {"ole workbook", "ole_office", carving::compoundFile(u"Workbook", 5000),
         Expected{5000, partial, "xls", document, "Microsoft Excel 97–2003 (XLS) \u2014 length guessed"}},
        {"ole presentation", "ole_office", carving::compoundFile(u"PowerPoint Document", 5000),
         Expected{5000, partial, "ppt", document, "Microsoft PowerPoint 97–2003 (PPT) \u2014 length guessed"}},
        {"ole document", "ole_office", carving::compoundFile(u"WordDocument", 5000),
         Expected{5000, partial, "doc", document, "Microsoft Word 97–2003 (DOC) \u2014 length guessed"}},
        // Its index holds no boxes: the file was overwritten there.
        {"mp4 with moov", "mp4_isom", carving::isoMedia("isom", 300, true),
         Expected{400, partial, "mp4", video, "MP4 Video"}},
        {"mp4 without moov", "mp4_isom", carving::isoMedia("isom", 300, false),
         Expected{328, partial, "mp4", video, "MP4 Video \u2014 missing moov (repairable)"}},
        {"heic without meta", "heic", carving::isoMedia("heic", 300, false),
         Expected{328, partial, "heic", photo, "HEIC / HEIF Photo"}},
        {"box running to the end", "mp4_isom", ftypFreeAndOpenEnded,
         Expected{320, partial, "mp4", video, "MP4 Video \u2014 missing moov (repairable)"}},
        {"gif of the least length", "gif89a", gif(64), Expected{64, excellent, "gif", photo, "GIF89a Image"}},
        {"gif a byte too short", "gif89a", gif(63), std::nullopt},
        {"gzip of an unknown compression level", "gzip", gzipHeader(7, 3), std::nullopt},
        {"gzip from an unknown system", "gzip", gzipHeader(2, 40), std::nullopt},
        {"format without a structure", "figma", ByteWriter().text("fig-kiwi").padTo(3000, 1).bytes(),
         Expected{3000, partial, "fig", other, "Figma Design Archive (.fig) \u2014 length guessed"}},
    };
}

// The candidate at the first byte of a source that holds exactly `bytes`.
std::optional<pelorin::CarvedCandidateResolution::CarvedCandidate> resolve(
    const std::string& id, const Bytes& bytes, const std::set<RescueFileCategory>& enabled = everyCategory) {
    testsupport::TempDir dir("carved-candidates");
    const std::string path = (dir / "source.img").string();
    // The image is exactly as long as the bytes given, so a format cut by the end of the source
    // really meets it there.
    carving::RawImage(bytes.size()).place(0, bytes).write(path);
    const int fd = ::open(path.c_str(), O_RDONLY);
    // An ASSERT cannot be used here, because it returns without a value and this function has a
    // result to return.
    EXPECT_GE(fd, 0);
    // The footer search is built on these reads and the reads on the descriptor, so the descriptor
    // stays open until the candidate is resolved.
    const pelorin::CarveSourceReads reads(fd, 0);
    pelorin::CarvedFooterSearch footers(reads);
    // The candidate starts at 0 and may reach to the end of the source. The 7 is its running
    // number, which comes back in the display name as Carved_0007.
    auto carved = pelorin::CarvedCandidateResolution::resolveCarvedCandidate(
        reads, footers, {spec(id), 0, bytes.size(), path, 7, enabled});
    ::close(fd);
    return carved;
}

// The trace adds the row's name to each failure message; without it, a failure in the loop would
// not say which format it belongs to.
TEST(CarvedCandidateResolution, ResolvesEachFormatByItsOwnStructure) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto carved = resolve(c.id, c.bytes, c.enabled);
        if (!c.expected) {
            EXPECT_FALSE(carved.has_value());
            // A rejected candidate has no item to compare, so the row is finished here.
            continue;
        }
        // Stops the whole test when the candidate is missing, because the lines below dereference
        // it. The later checks are EXPECTs, so one wrong field does not hide the others.
        ASSERT_TRUE(carved.has_value());
        const auto* item = &carved->item;
        EXPECT_EQ(item->byteLength, c.expected->length);
        EXPECT_EQ(item->integrity, c.expected->integrity);
        EXPECT_EQ(item->fileExtension, c.expected->extension);
        EXPECT_EQ(item->displayName, "Carved_0007." + c.expected->extension);
        EXPECT_EQ(item->category, c.expected->category);
        EXPECT_EQ(item->notes, c.expected->notes);
        EXPECT_EQ(item->byteOffset, 0U);
        // A candidate resolved from its first byte onwards is one unbroken run, so no list of
        // pieces is expected.
        EXPECT_FALSE(item->extents.has_value());
    }
}

// A PDF of numbered objects, each revision closed by its cross-reference table, trailer,
// "startxref" and "%%EOF"; a later revision's trailer names the table before it.
class PDFWriter {
public:
    PDFWriter() : text_("%PDF-1.5\n") {}
    PDFWriter& object(int number, std::string_view body) {
        // Noted before the text is appended, so the offset points at the object's number, which is
        // what a cross-reference entry has to name.
        offsets_.emplace_back(number, text_.size());
        text_ += std::to_string(number) + " 0 obj " + std::string(body) + " endobj\n";
        return *this;
    }
    // Closes a revision; `previousAt` overrides where its trailer says the table before it lies.
    PDFWriter& revision(std::optional<std::size_t> previousAt = std::nullopt) {
        // Taken before "xref" is written; both the startxref line of this revision and the /Prev
        // of the next one refer to this position.
        const std::size_t tableAt = text_.size();
        text_ += "xref\n";
        for (const auto& [number, offset] : offsets_) {
            // Room for the 20 characters that the format fixes for an entry, plus the terminating
            // zero: 10 digits, a space, 5 digits, a space, the letter n, a space and a line feed.
            char entry[21];
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            // Each object gets a subsection of its own holding one entry, so the numbers need
            // neither be consecutive nor start at 0.
            text_ += std::to_string(number) + " 1\n" + entry;
        }
        text_ += "trailer\n<< /Size 9 /Root 1 0 R";
        // An explicit position wins over the remembered one. In a first revision both are absent,
        // and the trailer gets no /Prev.
        if (const auto previous = previousAt ? previousAt : lastTable_) text_ += " /Prev " + std::to_string(*previous);
        text_ += " >>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
        // The next table lists only what its own revision adds; the older objects are reached
        // through /Prev.
        offsets_.clear();
        lastTable_ = tableAt;
        return *this;
    }
    // Appends text without noting any offset, so an object written this way appears in no table.
    // The tests use it for broken tails and hand-written endings.
    PDFWriter& text(std::string_view more) {
        text_ += more;
        return *this;
    }
    // Also the offset at which the next text will start, which the tests use to find where an
    // object or a stream's data begin.
    std::size_t size() const { return text_.size(); }
    std::optional<std::size_t> lastTable() const { return lastTable_; }
    Bytes bytes() const { return {text_.begin(), text_.end()}; }

private:
    std::string text_;
    std::vector<std::pair<int, std::size_t>> offsets_;
    std::optional<std::size_t> lastTable_;
};

TEST(CarvedCandidateResolution, PDFEndsAtTheLastMarkerItsCrossReferencesVouchFor) {
    using enum RescueIntegrity;
    // The chained calls return references into a temporary; the lambda's plain return type copies
    // the writer before that temporary is gone. Each call therefore gives a fresh document that
    // can be extended without touching the others.
    const auto firstRevision = [] { return PDFWriter().object(1, "<< /Type /Catalog >>").revision(); };
    const std::size_t firstEnd = firstRevision().size();
    const PDFWriter updated = firstRevision().object(2, "<< /Producer (update) >>").revision();
    PDFWriter streamed = firstRevision();
    // Read before the object is added: the startxref line has to point at the object that serves
    // as the cross-reference, as there is no table for this revision.
    const std::size_t streamAt = streamed.size();
    streamed.object(3, "<< /Type /XRef /Size 4 /Prev " + std::to_string(*streamed.lastTable()) + " >> stream\nxx\nendstream")
        .text("startxref\n" + std::to_string(streamAt) + "\n%%EOF\n");
    // Linearized: the first-page section ends in "startxref 0"; the full table comes last.
    const PDFWriter linearized = PDFWriter()
                                     .object(4, "<< /Linearized 1 >>")
                                     .text("startxref\n0\n%%EOF\n")
                                     .object(1, "<< /Type /Catalog >>")
                                     .revision();
    const auto withFiller = [](const PDFWriter& pdf) { return ByteWriter().append(pdf.bytes()).fill(300, 'z').bytes(); };
    // The text up to and including the marker is 64 bytes long. A CR LF pair counts as one line
    // end and gives 66, a single CR gives 65, and of two LFs only the first belongs to the file,
    // again 65.
    const auto noTable = [](std::string_view lineEnd) {
        return ByteWriter()
            .text("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF")
            .text(lineEnd)
            .bytes();
    };
    // Cut with no end marker: what survived, then cleared space or anything else.
    const PDFWriter objects = PDFWriter().object(1, "<< /Type /Catalog >>").object(2, "<< /Producer (x) >>");
    // The stated length and the number of bytes that survived are given apart, so a stream can
    // claim 9000 bytes and hold 3000. The length is text, because it may also be a reference to
    // another object.
    const auto cutStream = [&](std::string_view length, std::size_t survived) {
        return PDFWriter(objects).text("3 0 obj << /Length " + std::string(length) + " >> stream\n" +
                                       std::string(survived, 'a'));
    };
    // With no data surviving, the document's size is the offset of the first data byte. It holds
    // only for a stated length of four digits, as the length's text is part of what comes before
    // the data.
    const std::size_t dataAt = cutStream("9000", 0).size();
    const auto behind = [](const PDFWriter& pdf, std::uint8_t filler) {
        return ByteWriter().append(pdf.bytes()).fill(65'536, filler).bytes();
    };
    struct PDFCase {
        std::string name;
        Bytes bytes;
        std::int64_t length;
        RescueIntegrity integrity;
    };
    // What lies behind a cut stream decides its length. Zeros show where the data stop, so 3000
    // bytes count. Other text cannot be told from data, so the stated 9000 are taken and reach
    // into the filler. With the length in an object that is not there, only what survived before
    // the zeros counts. Between objects, the expected size less 1 leaves out the line feed behind
    // the last endobj.
    const std::vector<PDFCase> pdfCases{
        {"one revision", withFiller(firstRevision()), static_cast<std::int64_t>(firstEnd), excellent},
        {"incremental update", withFiller(updated), static_cast<std::int64_t>(updated.size()), excellent},
        {"update cut before its marker",
         ByteWriter().append(firstRevision().bytes()).text("2 0 obj << /Producer (upd").bytes(),
         static_cast<std::int64_t>(firstEnd), partial},
        {"update whose trailer points nowhere",
         withFiller(firstRevision().object(2, "<< >>").revision(firstEnd - 20)), static_cast<std::int64_t>(firstEnd),
         partial},
        {"cross-reference stream", withFiller(streamed), static_cast<std::int64_t>(streamed.size()), excellent},
        {"linearized", withFiller(linearized), static_cast<std::int64_t>(linearized.size()), excellent},
        {"no table, CR LF", noTable("\r\n"), 66, good},
        {"no table, CR", noTable("\r"), 65, good},
        {"no table, LF LF", noTable("\n\n"), 65, good},
        {"no table, ending at its marker", noTable(""), 64, good},
        {"cut between objects, zeros behind", behind(objects, 0), static_cast<std::int64_t>(objects.size()) - 1,
         partial},
        {"cut in a stream, zeros behind", behind(cutStream("9000", 3000), 0),
         static_cast<std::int64_t>(dataAt) + 3000, partial},
        {"cut in a stream, more text behind", behind(cutStream("9000", 3000), 'q'),
         static_cast<std::int64_t>(dataAt) + 9000, partial},
        {"cut in a stream of indirect length, zeros behind", behind(cutStream("4 0 R", 3000), 0),
         static_cast<std::int64_t>(cutStream("4 0 R", 3000).size()), partial},
    };
    for (const auto& c : pdfCases) {
        SCOPED_TRACE(c.name);
        // Only length and integrity are compared here; the shared table checks the other fields
        // for its formats.
        const auto carved = resolve("pdf", c.bytes);
        ASSERT_TRUE(carved.has_value());
        EXPECT_EQ(carved->item.byteLength, c.length);
        EXPECT_EQ(carved->item.integrity, c.integrity);
    }
}

// An ID3v2 header of the given version, flags and size bytes.
Bytes id3(std::uint8_t version, std::uint8_t flags, std::initializer_list<std::uint8_t> size) {
    // The header is 10 bytes long. The size uses 7 bits of each byte: {0, 0, 2, 0x2C} stands for 2
    // × 128 + 44 = 300 bytes behind the header. A byte with its top bit set, such as 0x82, makes
    // the size invalid.
    return ByteWriter().text("ID3").raw({version, 0, flags}).raw(size).bytes();
}

TEST(CarvedCandidateResolution, AudioCountsOnlyWithASoundTagFollowedByFrames) {
    using enum RescueIntegrity;
    // MPEG 1 layer III, 128 kbit/s, 44.1 kHz: 417-byte frames.
    ByteWriter frames;
    // A frame's length follows from its header: 144 × 128,000 / 44,100, rounded down, is 417,
    // which the 4 header bytes and 413 of filler make up. Each header must therefore stand exactly
    // where the frame before it ends.
    for (int i = 0; i < 3; ++i) frames.raw({0xFF, 0xFB, 0x90, 0x00}).fill(413, static_cast<std::uint8_t>(i));
    // Returns the writer and not its bytes, so that each row can add its own ending. The tag's
    // real body is given apart from the size in its header, which lets a row make the two
    // disagree.
    const auto song = [&](const Bytes& tag, std::size_t tagBody) {
        return ByteWriter().append(tag).fill(tagBody, 0).append(frames.bytes());
    };
    // The tag's header, its body and three frames: 1561 bytes. A trailing ID3v1 tag adds its fixed
    // 128.
    const std::int64_t songLength = 10 + 300 + 3 * 417;
    struct AudioCase {
        std::string name;
        Bytes bytes;
        std::optional<std::int64_t> length;  // absent: not a file
        RescueIntegrity integrity = excellent;
    };
    // The last row states 299 bytes (2 × 128 + 43) for a body of 300, so a frame is looked for at
    // 309, one byte before the first. The flag 0x10 is rejected for version 3, as only version 4
    // defines it, whereas 0x80 is defined in both.
    const std::vector<AudioCase> audioCases{
        // Nothing tells whether the last frame was cut, nor contradicts its header.
        {"ID3v2.4 and frames", song(id3(4, 0, {0, 0, 2, 0x2C}), 300).fill(500, 0).bytes(), songLength, good},
        {"ID3v2.3 with a trailing ID3v1 tag",
         song(id3(3, 0x80, {0, 0, 2, 0x2C}), 300).text("TAG").fill(125, ' ').fill(500, 0).bytes(), songLength + 128},
        {"frames up to the end of the source", song(id3(4, 0, {0, 0, 2, 0x2C}), 300).bytes(), songLength, good},
        {"unknown version", song(id3(5, 0, {0, 0, 2, 0x2C}), 300).fill(500, 0).bytes(), std::nullopt},
        {"flag the version does not define", song(id3(3, 0x10, {0, 0, 2, 0x2C}), 300).fill(500, 0).bytes(),
         std::nullopt},
        {"size that is not sync-safe", song(id3(4, 0, {0, 0, 0x82, 0x2C}), 300).fill(500, 0).bytes(),
         std::nullopt},
        {"no frame where the tag ends", song(id3(4, 0, {0, 0, 2, 0x2B}), 300).fill(500, 0).bytes(), std::nullopt},
    };
    for (const auto& c : audioCases) {
        SCOPED_TRACE(c.name);
        const auto carved = resolve("mp3_id3", c.bytes);
        // Compares presence first, so the length and the integrity are read only where both sides
        // have a value.
        ASSERT_EQ(carved.has_value(), c.length.has_value());
        if (!carved) continue;
        EXPECT_EQ(carved->item.byteLength, *c.length);
        EXPECT_EQ(carved->item.integrity, c.integrity);
    }
}

// A ZIP of a category that is not wanted is rejected after its end record was found; each of its
// members then starts another candidate, which must not search the archive's bytes again.
TEST(CarvedCandidateResolution, RejectedArchivesAreNotSearchedOnceForEveryMember) {
    testsupport::TempDir dir("carved-archive");
    ByteWriter archive;
    // The fixed seed gives the same bytes on every run, which keeps the number of bytes read
    // repeatable.
    std::mt19937 random(3);
    for (int member = 0; member < 40; ++member) {
        Bytes content(150'000);
        // Lower-case letters cannot form the "PK" that opens a ZIP record, so the only local
        // headers are those written on purpose.
        for (auto& b : content) b = static_cast<std::uint8_t>('a' + random() % 26);
        // A local header of 30 bytes whose sizes are left zero, then the name of 5. The header
        // does not say how long the content is, so its end cannot be worked out from it.
        archive.raw({'P', 'K', 3, 4}).fill(22, 0).le16(5).le16(0).text("m.bin").append(content);
    }
    // An end record of 22 bytes with an empty comment closes the archive.
    archive.raw({'P', 'K', 5, 6}).fill(18, 0);
    const Bytes bytes = archive.bytes();
    // The archive starts at 4096 and has as much empty space behind it, so neither of its ends
    // coincides with an end of the image.
    const auto path = carving::RawImage(bytes.size() + 8192).place(4096, bytes).write(dir / "archive.img");

    pelorin::SimulatedRawMedium medium;
    // The medium keeps a record of the reads, which are added up below. The seam has to be in
    // place before the scan and stay alive throughout it.
    pelorin::ScopedRawReadSeam seam(medium);
    // Only documents are wanted, and the archive holds nothing that would make it one, so every
    // candidate in it has to be dropped.
    const auto items = pelorin::FileCarvingEngine().scan(path.string(), std::nullopt, 0, std::nullopt,
                                                         {RescueFileCategory::document}, false, 16, false, {}, {}, {});
    EXPECT_TRUE(items.empty());
    std::uint64_t bytesRead = 0;
    for (const auto& read : medium.reads()) bytesRead += read.count;
    // The archive is about 6 million bytes, so the limit is about 18 million. Searching from each
    // of the 40 members to the end would read about 123 million, as 150,035 bytes per member add
    // up 820 times. Repeated reads of the same bytes count again.
    EXPECT_LT(bytesRead, 3 * bytes.size());
}

}  // namespace
