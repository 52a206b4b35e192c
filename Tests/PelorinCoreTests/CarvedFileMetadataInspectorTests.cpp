/*
 * Checks what is read out of a recovered file's bytes: archive entry names, SQLite table names,
 * PDF pages and title, picture size and camera data, and a scaled PNG preview. The samples are
 * built in memory, so expected values follow from the arguments that made them. A sample goes with
 * a type hint through inspect or renderThumbnailPNGData, and the test compares fields, the summary
 * line or the size of the drawn picture. Two extractors are also called directly, where a limit or
 * an odd header matters. The tests share no state and can run in any order.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "PelorinCore/Engine/CarvedFileMetadataInspector.hpp"
#include "PelorinCoreTests/Support/PreviewSamples.hpp"

namespace {

using namespace pelorin;
using namespace std::string_literals;
using namespace previewsamples;
namespace Inspector = CarvedFileMetadataInspector;

Bytes concatenated(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(CarvedFileMetadataInspector, ListsTheEntriesOfAnOfficeDocumentInOrderOnceEach) {
    Bytes docx =
        concatenated({zipLocalEntry("[Content_Types].xml", "<Types/>"), zipLocalEntry("_rels/.rels"),
                      zipLocalEntry("word/document.xml", "<w:document/>", "XTRA"), zipLocalEntry("word/document.xml")});
    for (int i = 0; i < 30; ++i) {
        const auto entry = zipLocalEntry(fmt::format("word/media/image{}.png", i));
        docx.insert(docx.end(), entry.begin(), entry.end());
    }

    const auto metadata = Inspector::inspect(docx, "DOCX");

    // The input holds 33 distinct names, since word/document.xml comes twice, and the list stops
    // at 24: three document parts and image0 to image20. The check is fatal because the indexing
    // below needs the elements to exist.
    ASSERT_EQ(metadata.archiveEntries.size(), 24u);
    EXPECT_EQ(metadata.archiveEntries[0], "[Content_Types].xml");
    EXPECT_EQ(metadata.archiveEntries[1], "_rels/.rels");
    EXPECT_EQ(metadata.archiveEntries[2], "word/document.xml");
    EXPECT_EQ(metadata.archiveEntries[3], "word/media/image0.png");
    EXPECT_EQ(metadata.summaryLine(), "24 entries");
    EXPECT_FALSE(metadata.pixelWidth);
}

TEST(CarvedFileMetadataInspector, SkipsLocalHeadersWhoseNamesCannotBeTaken) {
    const Bytes bodyOfValidEntry = zipLocalEntry("kept.txt");
    // The entry starts 40 bytes before offset 262,144. Its fixed header takes 30 of them, so the
    // 20-byte name runs from 262,134 to 262,154.
    const Bytes beyondWindow = [] {
        Bytes bytes(262'144 - 40, 0);
        const auto tail = zipLocalEntry(std::string(20, 'n'));
        bytes.insert(bytes.end(), tail.begin(), tail.end());  // its name ends 10 bytes past 256 KiB
        return bytes;
    }();
    struct Case {
        const char* label;
        Bytes bytes;
        std::vector<std::string> expected;
    };
    // Where a good entry follows a refused one it must still be found, so a bad name may not end
    // the search. 260 and 261 bytes pin both sides of the length limit. The last case shows that
    // stored data are searched too, not skipped.
    const std::vector<Case> cases = {
        {"empty name", concatenated({zipLocalHeaderClaiming(0, "xxxx"), bodyOfValidEntry}), {"kept.txt"}},
        {"name over 260 bytes", concatenated({zipLocalEntry(std::string(261, 'a')), bodyOfValidEntry}), {"kept.txt"}},
        {"name of 260 bytes", zipLocalEntry(std::string(260, 'b')), {std::string(260, 'b')}},
        {"name past the data", zipLocalHeaderClaiming(40, "short"), {}},
        {"name past the first 256 KiB", beyondWindow, {}},
        {"header inside stored data",
         zipLocalEntry("outer.bin", std::string(bodyOfValidEntry.begin(), bodyOfValidEntry.end())),
         {"outer.bin", "kept.txt"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Inspector::extractZIPFileNames(c.bytes, 24), c.expected) << c.label;
    }
}

TEST(CarvedFileMetadataInspector, ReadsTableNamesFromSchemaTextOnceEach) {
    // The s suffix keeps the text behind the embedded \0; as a plain C string it would end there
    // and no statement would be seen.
    const auto schema = bytesOf(
        "SQLite format 3\0 junk create table if not exists [users] (id integer);"
        " CREATE TABLE `orders` (id INTEGER); CREATE TABLE users (again TEXT);"s);

    const auto metadata = Inspector::inspect(schema, "sqlite");

    // Keywords match in either case, "if not exists" is passed over, and brackets and backticks
    // are stripped. The second users is dropped, and order is that of first appearance.
    EXPECT_EQ(metadata.sqliteTables, (std::vector<std::string>{"users", "orders"}));
    EXPECT_EQ(metadata.summaryLine(), "Tables: users, orders");
    EXPECT_TRUE(Inspector::extractSQLiteTableNames(schema, 0).empty());
}

TEST(CarvedFileMetadataInspector, ReadsSizeCameraAndDateOfAPhoto) {
    const auto jpeg = jpegImage(64, 48, ExifSample{"Pocket Camera X", "2024:05:01 10:15:30"});

    const auto metadata = Inspector::inspect(jpeg, "jpg");

    EXPECT_EQ(metadata.pixelWidth, 64);
    EXPECT_EQ(metadata.pixelHeight, 48);
    EXPECT_EQ(metadata.cameraModel, "Pocket Camera X");
    EXPECT_EQ(metadata.captureDate, "2024:05:01 10:15:30");
    EXPECT_EQ(metadata.summaryLine(), "64\u00D748 px \u00B7 Pocket Camera X \u00B7 2024:05:01 10:15:30");
}

TEST(CarvedFileMetadataInspector, ReadsTitleAndPagesOfAPDF) {
    const auto pdf = pdfDocument({{}, {}, {}}, "Report");

    const auto metadata = Inspector::inspect(pdf, "pdf");

    EXPECT_EQ(metadata.pdfPageCount, 3);
    EXPECT_EQ(metadata.pdfTitle, "Report");
    EXPECT_EQ(metadata.summaryLine(), "3 pages \u00B7 Report");
    EXPECT_FALSE(Inspector::inspect(pdfDocument({{}}), "pdf").pdfTitle);
}

TEST(CarvedFileMetadataInspector, FallsThroughToImagePropertiesWhenTheBytesAreNoDocument) {
    const auto png = pngImage(30, 20);

    // With each of these type hints a PNG must still give its size, so a failed document reading
    // may not end the inspection.
    for (const char* ext : {"pdf", "docx", "db", "bin"}) {
        const auto metadata = Inspector::inspect(png, ext);
        EXPECT_FALSE(metadata.pdfPageCount) << ext;
        EXPECT_EQ(metadata.pixelWidth, 30) << ext;
        EXPECT_EQ(metadata.pixelHeight, 20) << ext;
    }
    EXPECT_EQ(Inspector::inspect(bytesOf("not anything"), "jpg"), CarvedFileMetadata{});
    EXPECT_EQ(Inspector::inspect({}, "pdf"), CarvedFileMetadata{});
}

TEST(CarvedFileMetadata, SummaryLineJoinsWhatIsKnown) {
    struct Case {
        const char* label;
        CarvedFileMetadata metadata;
        std::optional<std::string> expected;
    };
    CarvedFileMetadata fiveTables;
    fiveTables.sqliteTables = {"a", "b", "c", "d", "e"};
    // A width without a height gives no size, and empty texts count as absent, so nothing is left
    // to join.
    CarvedFileMetadata widthOnly;
    widthOnly.pixelWidth = 10;
    widthOnly.cameraModel = "";
    widthOnly.pdfTitle = "";
    CarvedFileMetadata untitledPDF;
    // Zero is a known page count and is shown, while the empty title adds no separator.
    untitledPDF.pdfPageCount = 0;
    untitledPDF.pdfTitle = "";
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt},
        {"five tables", fiveTables, "Tables: a, b, c, d"},
        {"one side and empty texts", widthOnly, std::nullopt},
        {"no pages", untitledPDF, "0 pages"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.metadata.summaryLine(), c.expected) << c.label;
}

TEST(CarvedFileThumbnail, DrawsTheFirstPDFPageAtMostTwiceItsSizeAndAtLeast16Pixels) {
    struct Case {
        PDFPage page;
        std::int64_t maxPixelDimension;
        std::optional<Dimensions> expected;
    };
    // A 10x10 page doubles to 20x20 even where 40 or 256 would allow more; at 5 it would shrink to
    // 5x5 and is raised to 16x16. 200x100 at 50 is scaled by a quarter. The page one unit wide
    // gives no picture.
    const std::vector<Case> cases = {
        {{10, 10}, 256, Dimensions{20, 20}},  {{10, 10}, 40, Dimensions{20, 20}}, {{10, 10}, 5, Dimensions{16, 16}},
        {{200, 100}, 50, Dimensions{50, 25}}, {{1, 100}, 256, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto png = Inspector::renderThumbnailPNGData(pdfDocument({c.page}), "PDF", c.maxPixelDimension);
        // A missing thumbnail becomes nullopt here, which is what the narrow page expects.
        const auto size = png ? pictureSize(*png) : std::nullopt;
        EXPECT_EQ(size, c.expected) << c.page.width << "x" << c.page.height << " at " << c.maxPixelDimension;
    }
    // Unlike inspect, the thumbnail does not fall back to reading the bytes as an image.
    EXPECT_FALSE(Inspector::renderThumbnailPNGData(pngImage(8, 8), "pdf", 64));
}

TEST(CarvedFileThumbnail, ScalesPhotosDownAndTurnsThemUpright) {
    const auto upright = Inspector::renderThumbnailPNGData(jpegImage(200, 100), "jpg", 50);
    // With the EXIF value 6 the picture is turned a quarter: 200x100 becomes 100x200, which fits
    // into 50 as 25x50.
    const auto turned =
        Inspector::renderThumbnailPNGData(jpegImage(200, 100, ExifSample{"Cam", "2024:01:01 00:00:00", 6}), "JPG", 50);
    const auto small = Inspector::renderThumbnailPNGData(pngImage(30, 20), "png", 256);

    // Fatal, because the optionals are dereferenced below.
    ASSERT_TRUE(upright && turned && small);
    EXPECT_EQ(pictureSize(*upright), (Dimensions{50, 25}));
    EXPECT_EQ(pictureSize(*turned), (Dimensions{25, 50}));
    EXPECT_EQ(pictureSize(*small), (Dimensions{30, 20}));
    EXPECT_FALSE(Inspector::renderThumbnailPNGData(bytesOf("garbage bytes"), "jpg", 50));
    EXPECT_FALSE(Inspector::renderThumbnailPNGData(pngImage(30, 20), "png", 0));
}

}  // namespace
