#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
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

struct Expected {
    std::int64_t length;
    RescueIntegrity integrity;
    std::string extension;
    RescueFileCategory category;
    std::string notes;
};

struct Case {
    std::string name;
    std::string id;
    Bytes bytes;  // the whole source; the candidate starts at its first byte
    std::optional<Expected> expected;
    std::set<RescueFileCategory> enabled = everyCategory;
};

const pelorin::FileSignatureSpec& spec(const std::string& id) {
    for (const auto& row : pelorin::FileSignatureCatalog::allSignatures()) {
        if (row.id == id) return row;
    }
    throw std::invalid_argument(id);
}

std::int64_t sizeOf(const Bytes& bytes) { return static_cast<std::int64_t>(bytes.size()); }

// A JPEG whose scan data run to the end of the source without an EOI.
Bytes jpegWithEndlessScan(bool withThumbnail, std::size_t size) {
    ByteWriter w;
    w.raw({0xFF, 0xD8, 0xFF, 0xE0}).be16(16).text("JFIF").raw({0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    if (withThumbnail) {
        w.raw({0xFF, 0xE1}).be16(166).text(std::string_view("Exif\0\0", 6)).fill(150, 0x33);
        w.raw({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x00, 0xFF, 0xD9});  // the thumbnail's EOI ends at 188
    }
    return w.raw({0xFF, 0xDA}).be16(4).raw({1, 2}).padTo(size, 0x5A).bytes();
}

Bytes gif(std::size_t size) {
    return ByteWriter().text("GIF89a").padTo(size - 2, 'x').raw({0x00, 0x3B}).padTo(size + 40, 'y').bytes();
}

std::vector<Case> cases() {
    using enum RescueIntegrity;
    using enum RescueFileCategory;
    const Bytes exif = carving::jpeg(true);
    const Bytes zipWithComment = carving::zip("notes/readme.txt", 100);
    const Bytes plainZip = carving::zip("notes/readme.txt");
    const Bytes docx = carving::zip("word/document.xml");
    const Bytes pdf = ByteWriter()
                          .text(
                              "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n"
                              "2 0 obj << >> endobj\ntrailer << /Prev 9 >>\n%%EOF")
                          .bytes();
    const auto pdfEndingIn = [](std::string_view lineEnd) {
        return ByteWriter()
            .text("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF")
            .text(lineEnd)
            .bytes();
    };
    const std::string_view endMarker = "%%EOF";
    const std::int64_t firstEOF =
        std::search(pdf.begin(), pdf.end(), endMarker.begin(), endMarker.end()) - pdf.begin() + 5;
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
    return {
        {"jpeg with an EXIF thumbnail", "jpeg", exif,
         Expected{sizeOf(exif), excellent, "jpg", photo, "JPEG Image \u2014 EXIF-safe full frame"}},
        {"jpeg with a broken chain", "jpeg", carving::jpegWithBrokenChain(300, 600),
         Expected{300, excellent, "jpg", photo, "JPEG Image"}},
        {"jpeg without end, an EOI in its thumbnail", "jpeg", jpegWithEndlessScan(true, 2000),
         Expected{188, good, "jpg", photo, "JPEG Image"}},
        {"jpeg without any EOI", "jpeg", jpegWithEndlessScan(false, 2000),
         Expected{2000, partial, "jpg", photo, "JPEG Image"}},
        {"wav within the source", "wav", carving::riff("WAVE", 800, 1000),
         Expected{800, excellent, "wav", audio, "WAV PCM Audio"}},
        {"wav larger than the source", "wav", carving::riff("WAVE", 2000, 1000), std::nullopt},
        {"bmp", "bmp", carving::bitmap(600, 54, 700), Expected{600, excellent, "bmp", photo, "BMP Bitmap Image"}},
        {"bmp with pixels at 13", "bmp", carving::bitmap(600, 13, 700), std::nullopt},
        {"bmp with pixels at its end", "bmp", carving::bitmap(600, 600, 700), std::nullopt},
        {"sqlite with 64 KiB pages", "sqlite", carving::sqlite(1, 2, 140'000),
         Expected{131'072, excellent, "sqlite", database, "SQLite 3 Database"}},
        {"sqlite without a page count", "sqlite", carving::sqlite(4096, 0, 100'000),
         Expected{65'536, good, "sqlite", database, "SQLite 3 Database"}},
        {"sqlite larger than the source", "sqlite", carving::sqlite(4096, 100, 100'000),
         Expected{65'536, good, "sqlite", database, "SQLite 3 Database"}},
        {"sqlite with odd pages", "sqlite", carving::sqlite(1000, 2, 100'000), std::nullopt},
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
        {"zip without an end record", "zip_ooxml", Bytes(plainZip.begin(), plainZip.end() - 22), std::nullopt},
        {"ole workbook", "ole_office", carving::compoundFile(u"Workbook", 5000),
         Expected{5000, good, "xls", document, "Microsoft Excel 97–2003 (XLS)"}},
        {"ole presentation", "ole_office", carving::compoundFile(u"PowerPoint Document", 5000),
         Expected{5000, good, "ppt", document, "Microsoft PowerPoint 97–2003 (PPT)"}},
        {"ole document", "ole_office", carving::compoundFile(u"WordDocument", 5000),
         Expected{5000, good, "doc", document, "Microsoft Word 97–2003 (DOC)"}},
        {"mp4 with moov", "mp4_isom", carving::isoMedia("isom", 300, true),
         Expected{400, excellent, "mp4", video, "MP4 Video"}},
        {"mp4 without moov", "mp4_isom", carving::isoMedia("isom", 300, false),
         Expected{328, partial, "mp4", video, "MP4 Video \u2014 missing moov (repairable)"}},
        {"heic without meta", "heic", carving::isoMedia("heic", 300, false),
         Expected{328, partial, "heic", photo, "HEIC / HEIF Photo"}},
        {"box running to the end", "mp4_isom", ftypFreeAndOpenEnded,
         Expected{320, partial, "mp4", video, "MP4 Video \u2014 missing moov (repairable)"}},
        {"gif of the least length", "gif89a", gif(64), Expected{64, excellent, "gif", photo, "GIF89a Image"}},
        {"gif a byte too short", "gif89a", gif(63), std::nullopt},
        // The line end after the first "%%EOF" belongs to the file, whichever one it is.
        {"pdf with an incremental update", "pdf", pdf,
         Expected{firstEOF + 1, excellent, "pdf", document, "PDF Document"}},
        {"pdf ending in CR LF", "pdf", pdfEndingIn("\r\n"), Expected{66, excellent, "pdf", document, "PDF Document"}},
        {"pdf ending in CR", "pdf", pdfEndingIn("\r"), Expected{65, excellent, "pdf", document, "PDF Document"}},
        {"pdf ending in LF LF", "pdf", pdfEndingIn("\n\n"), Expected{65, excellent, "pdf", document, "PDF Document"}},
        {"pdf ending at its marker", "pdf", pdfEndingIn(""), Expected{64, excellent, "pdf", document, "PDF Document"}},
        {"format without a footer", "7z", ByteWriter().raw({0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}).padTo(3000, 1).bytes(),
         Expected{3000, good, "7z", archive, "7-Zip Archive"}},
    };
}

TEST(CarvedCandidateResolution, ResolvesEachFormatByItsOwnStructure) {
    testsupport::TempDir dir("carved-candidates");
    const std::string path = (dir / "source.img").string();
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        carving::RawImage(c.bytes.size()).place(0, c.bytes).write(path);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const pelorin::CarveSourceReads reads(fd, 0);
        pelorin::CarvedFooterSearch footers(reads);
        const auto carved = pelorin::CarvedCandidateResolution::resolveCarvedCandidate(
            reads, footers, {spec(c.id), 0, c.bytes.size(), path, 7, c.enabled});
        ::close(fd);
        if (!c.expected) {
            EXPECT_FALSE(carved.has_value());
            continue;
        }
        ASSERT_TRUE(carved.has_value());
        const auto* item = &carved->item;
        EXPECT_EQ(item->byteLength, c.expected->length);
        EXPECT_EQ(item->integrity, c.expected->integrity);
        EXPECT_EQ(item->fileExtension, c.expected->extension);
        EXPECT_EQ(item->displayName, "Carved_0007." + c.expected->extension);
        EXPECT_EQ(item->category, c.expected->category);
        EXPECT_EQ(item->notes, c.expected->notes);
        EXPECT_EQ(item->byteOffset, 0U);
        EXPECT_FALSE(item->extents.has_value());
    }
}

// A ZIP of a category that is not wanted is rejected after its end record was found; each of its
// members then starts another candidate, which must not search the archive's bytes again.
TEST(CarvedCandidateResolution, RejectedArchivesAreNotSearchedOnceForEveryMember) {
    testsupport::TempDir dir("carved-archive");
    ByteWriter archive;
    std::mt19937 random(3);
    for (int member = 0; member < 40; ++member) {
        Bytes content(150'000);
        for (auto& b : content) b = static_cast<std::uint8_t>('a' + random() % 26);
        archive.raw({'P', 'K', 3, 4}).fill(22, 0).le16(5).le16(0).text("m.bin").append(content);
    }
    archive.raw({'P', 'K', 5, 6}).fill(18, 0);
    const Bytes bytes = archive.bytes();
    const auto path = carving::RawImage(bytes.size() + 8192).place(4096, bytes).write(dir / "archive.img");

    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam(medium);
    const auto items = pelorin::FileCarvingEngine().scan(path.string(), std::nullopt, 0, std::nullopt,
                                                         {RescueFileCategory::document}, false, 16, false, {}, {}, {});
    EXPECT_TRUE(items.empty());
    std::uint64_t bytesRead = 0;
    for (const auto& read : medium.reads()) bytesRead += read.count;
    EXPECT_LT(bytesRead, 3 * bytes.size());
}

}  // namespace
