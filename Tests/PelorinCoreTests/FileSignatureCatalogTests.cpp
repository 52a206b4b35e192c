/*
 * Pins down the signature table used for carving: its order, the bytes and size limits of chosen
 * rows, and the separate mapping from a file extension to a category. The tests read one shared
 * table through allSignatures() and compare ids in table order, so moving a row can fail a test
 * just as changing it can. The category tests call category() directly and cover spellings that
 * must match as well as near misses that must not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>

#include "PelorinCore/Engine/FileSignatureCatalog.hpp"

namespace {

namespace catalog = pelorin::FileSignatureCatalog;
using pelorin::FileSignatureSpec;
using pelorin::RescueFileCategory;

// The reference points into the shared table, not into a copy, so it stays usable after the call
// returns.
const FileSignatureSpec& row(std::string_view id) {
    const auto& all = catalog::allSignatures();
    const auto it = std::ranges::find(all, id, &FileSignatureSpec::id);
    EXPECT_NE(it, all.end()) << id;
    return *it;
}

std::string ascii(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FileSignatureCatalog, HoldsTheFormatsInCarvingOrder) {
    const auto& all = catalog::allSignatures();
    ASSERT_EQ(all.size(), 49u);
    EXPECT_EQ(all.front().id, "jpeg");
    EXPECT_EQ(all.back().id, "pst");
    EXPECT_EQ(&all, &catalog::allSignatures());  // built once

    // Two checks of uniqueness: the first fails when two rows are equal as whole specs, the second
    // also when rows differ but share an id, which would make a lookup by id ambiguous.
    std::unordered_set<FileSignatureSpec> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), 49u);
    std::set<std::string> ids;
    for (const auto& spec : all) ids.insert(spec.id);
    EXPECT_EQ(ids.size(), 49u);

    // Formats sharing a header are tried in this order.
    std::vector<std::string> riff, ftyp;
    // Collecting ids while walking the table keeps table order, so the lists below check order as
    // well as membership. Headers at offset 4 may run on past "ftyp", hence the comparison of the
    // first four bytes alone.
    for (const auto& spec : all) {
        if (ascii(spec.headerBytes) == "RIFF") riff.push_back(spec.id);
        if (spec.headerOffset == 4) {
            EXPECT_EQ(ascii(spec.headerBytes).substr(0, 4), "ftyp") << spec.id;
            ftyp.push_back(spec.id);
        }
    }
    EXPECT_EQ(riff, (std::vector<std::string>{"webp", "avi", "wav"}));
    EXPECT_EQ(ftyp, (std::vector<std::string>{"heic", "avif", "cr3", "mp4_isom", "mp4_mp42", "mov_qt", "video_3gp",
                                              "m4a"}));
}

TEST(FileSignatureCatalog, RowsCarryTheirBytesAndLimits) {
    const auto& jpeg = row("jpeg");
    EXPECT_EQ(jpeg.headerBytes, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF}));
    EXPECT_EQ(jpeg.footerBytes, (std::vector<std::uint8_t>{0xFF, 0xD9}));
    EXPECT_EQ(jpeg.maxBytes, 25 * 1'048'576);
    EXPECT_EQ(jpeg.minBytes, 128);
    EXPECT_EQ(jpeg.category, RescueFileCategory::photo);

    EXPECT_EQ(ascii(row("raf").headerBytes), "FUJIFILMCCD-RAW ");
    // The explicit length keeps the closing zero byte: the text has 15 characters and the header
    // 16 bytes.
    EXPECT_EQ(ascii(row("sqlite").headerBytes), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(ascii(row("figma").headerBytes), "fig-kiwi");
    EXPECT_EQ(row("asf_wmv").headerBytes.size(), 16u);
    EXPECT_EQ(row("asf_wmv").headerBytes.back(), 0x6C);
    EXPECT_EQ(row("xz").footerBytes, (std::vector<std::uint8_t>{0x59, 0x5A}));
    EXPECT_EQ(row("midi").maxBytes, 5 * 1'048'576);
    EXPECT_EQ(row("pst").minBytes, 1024);
    EXPECT_EQ(row("tiff_be").category, RescueFileCategory::rawPhoto);
    EXPECT_EQ(row("woff2").category, RescueFileCategory::other);

    std::vector<std::string> withFooter, at200;
    std::int64_t largest = 0;
    for (const auto& spec : catalog::allSignatures()) {
        // The footer is optional, so this picks the rows that have one.
        if (spec.footerBytes) withFooter.push_back(spec.id);
        if (spec.maxBytes == 200 * 1'048'576) at200.push_back(spec.id);
        largest = std::max(largest, spec.maxBytes);
    }
    EXPECT_EQ(withFooter, (std::vector<std::string>{"jpeg", "png", "gif89a", "gif87a", "pdf", "zip_ooxml", "xz"}));
    EXPECT_EQ(at200, (std::vector<std::string>{"figma", "rar5", "7z", "xz", "zstd", "cab", "sqlite"}));
    EXPECT_EQ(largest, 512 * 1'048'576);
    // An extension does not identify a row: both GIF ids share one.
    EXPECT_EQ(row("gif89a").fileExtension, row("gif87a").fileExtension);
    EXPECT_EQ(row("tiff_le").fileExtension, "tif");
}

TEST(FileSignatureCatalog, EveryListedExtensionMapsToItsCategoryInAnyCase) {
    using enum RescueFileCategory;
    const std::pair<RescueFileCategory, std::string> lists[] = {
        {photo, "jpg jpeg png gif webp heic heif avif jp2 bmp psd svg icns"},
        {rawPhoto, "cr2 cr3 arw nef dng orf raf rw2 tif tiff"},
        {video, "mp4 mov mkv webm avi m4v ts mts 3gp wmv asf"},
        {audio, "mp3 wav flac m4a aac ogg opus aiff mid midi"},
        {document, "pdf docx xlsx pptx doc xls ppt rtf txt md pages numbers key csv epub plist"},
        {archive, "zip rar 7z gz tar bz2 xz zst cab dmg iso"},
        {database, "sqlite sqlite3 db duckdb pst"},
    };
    int count = 0;
    for (const auto& [expected, words] : lists) {
        std::istringstream in(words);
        for (std::string extension; in >> extension; ++count) {
            EXPECT_EQ(catalog::category(extension), expected) << extension;
            std::string upper = extension;
            // Taking unsigned char keeps std::toupper defined for any byte; digits pass unchanged,
            // so "7z" becomes "7Z".
            std::ranges::transform(upper, upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
            EXPECT_EQ(catalog::category(upper), expected) << upper;
        }
    }
    // Guards against words lost from the lists: 13 + 10 + 11 + 10 + 16 + 11 + 5 = 76.
    EXPECT_EQ(count, 76);
}

TEST(FileSignatureCatalog, AnythingElseIsOther) {
    struct Case {
        const char* extension;
        RescueFileCategory expected;
    };
    using enum RescueFileCategory;
    // Case is ignored but nothing is trimmed: a leading dot or a trailing space is enough to make
    // "jpg" fall to other.
    const Case cases[] = {
        {"Jpeg", photo}, {".jpg", other},  {"", other},      {"jpg ", other},
        {"fig", other},  {"blend", other}, {"woff2", other}, {"exe", other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catalog::category(c.extension), c.expected) << '"' << c.extension << '"';
    }
}

}  // namespace
