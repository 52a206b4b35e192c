/*
 * Runs FileCarvingEngine's recovery on image files with known content and compares the written
 * files, counts, messages, manifest and report byte for byte or by name. The fixture writes a
 * source whose bytes follow from their offsets, so the expected content of a run can be computed
 * instead of stored. Tests build items with carved(), pass them through recover() and then read
 * the destination folder. Bad sectors are simulated by a SimulatedRawMedium, which takes part in
 * the reads while a ScopedRawReadSeam is alive. The first test takes its items from a real scan of
 * the demo image, and the last one checks previews, which write nothing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace {

namespace fs = std::filesystem;
using pelorin::FileByteExtent;
using pelorin::FileCarvingEngine;
using pelorin::RecoverableFileItem;
using pelorin::RescueFileCategory;
using pelorin::RescueIntegrity;
using pelorin::RescueSourceKind;
using Bytes = std::vector<std::uint8_t>;

// The digest the manifest must show for a recovered file of zero bytes.
constexpr std::string_view emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The period of 251 does not divide a sector size, so data read from the wrong sector shows up:
// offset 0 holds 0, while offset 512 holds 10.
std::uint8_t patternAt(std::uint64_t offset) { return static_cast<std::uint8_t>(offset % 251); }

// Takes the offset in the source, not in the recovered file, so expected content for a run can be
// built without reading the image.
Bytes pattern(std::uint64_t offset, std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = patternAt(offset + i);
    return bytes;
}

Bytes readAll(const fs::path& path) {
    const std::string text = testsupport::readFile(path);
    return {text.begin(), text.end()};
}

// getline does not show whether the text ended in a newline, so the manifest test checks the last
// character separately.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// Lists one level only and includes folders, so a comparison also catches entries that should not
// have been created.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The item always claims good integrity. A "Partial" in the manifest for such an item therefore
// comes from the recovery and not from the input.
RecoverableFileItem carved(std::string name, RescueFileCategory category, std::string source, std::uint64_t offset,
                           std::int64_t length, std::optional<std::vector<FileByteExtent>> extents = std::nullopt,
                           std::optional<std::string> relativePath = std::nullopt) {
    return RecoverableFileItem(host::Uuid::random(), std::move(name), "bin", category, RescueSourceKind::rawCarve,
                               std::move(source), std::move(relativePath), offset, length, std::move(extents),
                               RescueIntegrity::good, std::nullopt, std::nullopt, "carved at a test offset");
}

class FileCarvingRecovery : public ::testing::Test {
protected:
    FileCarvingRecovery() {
        // 256 KiB covers offsets up to 0x40000, enough for the tests that place runs at 0x10000,
        // 0x20000 and 0x30000.
        const Bytes bytes = pattern(0, 256 * 1024);
        testsupport::writeFile(source, std::string(bytes.begin(), bytes.end()));
    }

    // Without a descriptor the engine has to open the sources by path. The other options stay
    // fixed, so tests differ only in items, destination and folder mode.
    pelorin::RecoveryBatchResult recover(const std::vector<RecoverableFileItem>& items, const fs::path& to,
                                         bool preserveFolders = false, std::optional<std::int32_t> fd = std::nullopt) {
        return engine.recoverItems(items, to.string(), source.string(), fd, true, false, preserveFolders);
    }

    // Declared before the two paths because they are built from it, and members are initialised in
    // the order of their declaration.
    testsupport::TempDir dir{"carving-recovery"};
    fs::path source = dir / "source.img";
    fs::path destination = dir / "Recovered";
    FileCarvingEngine engine;
};

TEST_F(FileCarvingRecovery, WritesTheDemoFilesIntoCategoryFoldersWithManifestAndReport) {
    const auto image = FileCarvingEngine::createSyntheticDemoImage(dir / "demo.img");
    const auto all =
        std::set<RescueFileCategory>{RescueFileCategory::photo, RescueFileCategory::video, RescueFileCategory::document,
                                     RescueFileCategory::archive, RescueFileCategory::database};
    const auto items = engine.scan(image.string(), std::nullopt, 0, std::nullopt, all, false, 16, false, {}, {}, {});
    // The lines below match the items by index with six expected names, so any other number has to
    // stop the test.
    ASSERT_EQ(items.size(), 6U);
    const int fd = ::open(image.c_str(), O_RDONLY);
    const auto result = engine.recoverItems(items, destination.string(), image.string(), fd, true, false, false);
    // F_GETFD fails on a closed descriptor, which makes it a check that the engine did not close
    // one it does not own.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor stays open";
    char byte = 0;
    EXPECT_EQ(::pread(fd, &byte, 1, 1), 1) << "and reads as it did before";
    ::close(fd);

    EXPECT_EQ(result.destinationDirectory, destination.string());
    EXPECT_EQ(result.recoveredCount, 6);
    EXPECT_EQ(result.skippedCount + result.failedCount, 0);
    EXPECT_TRUE(result.errors.empty());
    // The numbers run on across categories in the order of the scan, so each name belongs to the
    // item at the same index.
    const std::vector<std::string> expected{"Photos/Carved_0001.jpg",    "Photos/Carved_0002.png",
                                            "Documents/Carved_0003.pdf", "Documents/Carved_0004.docx",
                                            "Videos/Carved_0005.mp4",    "Databases/Carved_0006.sqlite"};
    const Bytes imageBytes = readAll(image);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const fs::path written = destination / expected[i];
        SCOPED_TRACE(expected[i]);
        // Cuts the expected bytes straight out of the image at the item's offset and length,
        // independent of the engine's own reading.
        const auto begin = imageBytes.begin() + static_cast<std::ptrdiff_t>(items[i].byteOffset);
        EXPECT_EQ(readAll(written), Bytes(begin, begin + items[i].byteLength));
        total += items[i].byteLength;
    }
    EXPECT_EQ(result.totalRecoveredBytes, total);

    ASSERT_EQ(result.manifestPath, (destination / "Pelorin-Manifest.csv").string());
    const std::string manifest = testsupport::readFile(*result.manifestPath);
    // The last row ends without a newline, so a reader splitting on newlines gets no empty row.
    EXPECT_NE(manifest.back(), '\n');
    const auto manifestLines = lines(manifest);
    // One header and six rows.
    ASSERT_EQ(manifestLines.size(), 7U);
    EXPECT_EQ(manifestLines[0], "Name,Category,Source,Bytes,Integrity,SHA256,Destination");
    const fs::path photo = destination / expected[0];
    // Text fields are quoted and the byte count is not. The digest is computed here from the
    // written file, so it has to describe what is on disk.
    EXPECT_EQ(manifestLines[1], "\"Carved_0001.jpg\",\"Photos\",\"rawCarve\"," + std::to_string(items[0].byteLength) +
                                    ",\"Partial\",\"" + vyra::VyraChecksum::sha256(photo) + "\",\"" + photo.string() +
                                    "\"");
    ASSERT_EQ(result.htmlReportPath, (destination / "Pelorin-Report.html").string());
    EXPECT_NE(testsupport::readFile(*result.htmlReportPath).find("Carved_0004.docx"), std::string::npos);
}

TEST_F(FileCarvingRecovery, NamesStayInsideTheirFolderAndNeverReplaceAFile) {
    fs::create_directories(destination / "Photos");
    testsupport::writeFile(dir / "outside.jpg", "keep me");
    // Writing through this link would overwrite a file outside the destination. The name must
    // count as taken, so that the item becomes link_1.jpg.
    fs::create_symlink(dir / "outside.jpg", destination / "Photos" / "link.jpg");
    std::vector<RecoverableFileItem> items;
    // Covers repeated names, separators that would lead out of the folder, names that are empty or
    // only dots, a control character and a name already taken by a link.
    for (const std::string name : {"Carved_0001.jpg", "Carved_0001.jpg", "Carved_0001.jpg", "../escape.jpg", "a/b.jpg",
                                   "", ".", "..", "x\ny.jpg", "link.jpg"}) {
        items.push_back(carved(name, RescueFileCategory::photo, source.string(), 0, 16));
    }
    // Two names without an extension, where the counter goes at the very end.
    items.push_back(carved("notes", RescueFileCategory::other, source.string(), 0, 16));
    items.push_back(carved("notes", RescueFileCategory::other, source.string(), 0, 16));

    const auto result = recover(items, destination);
    EXPECT_EQ(result.recoveredCount, static_cast<std::int64_t>(items.size()));
    // Separators and the newline turn into underscores, so "../escape.jpg" becomes ".._escape.jpg"
    // and stays in Photos. The names "", "." and ".." all fall back to Recovered_File, and the
    // counter then keeps them apart. Ten items and the existing link give eleven entries.
    EXPECT_EQ(namesIn(destination / "Photos"),
              (std::set<std::string>{"Carved_0001.jpg", "Carved_0001_1.jpg", "Carved_0001_2.jpg", ".._escape.jpg",
                                     "a_b.jpg", "Recovered_File", "Recovered_File_1", "Recovered_File_2", "x_y.jpg",
                                     "link.jpg", "link_1.jpg"}));
    EXPECT_EQ(namesIn(destination / "Other"), (std::set<std::string>{"notes", "notes_1"}));
    EXPECT_EQ(testsupport::readFile(dir / "outside.jpg"), "keep me");
    EXPECT_EQ(namesIn(destination),
              (std::set<std::string>{"Photos", "Other", "Pelorin-Manifest.csv", "Pelorin-Report.html"}));
}

TEST_F(FileCarvingRecovery, RebuildsOriginalFoldersFromSanitisedPaths) {
    struct Case {
        std::optional<std::string> relativePath;
        std::string expected;
    };
    // Backslashes separate folders too. Parts such as "..", "." and "a:b" are dropped, the zero
    // byte is removed, and other control characters become underscores. The explicit length of 19
    // is needed because the text would otherwise end at its zero byte. When no part is left, or
    // there is no path, the item goes to its category folder under its own name.
    const Case cases[] = {
        {"..\\Users\\a:b\\Doc\\x.txt", "OriginalTree/Users/Doc/x.txt"},
        {std::string("Users/\0evil/./y.txt", 19), "OriginalTree/Users/evil/y.txt"},
        {"Scans\nApril/\x1b[31mred\t.txt", "OriginalTree/Scans_April/_[31mred_.txt"},
        {"./..", "Documents/display.txt"},
        {std::nullopt, "Documents/display.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const fs::path to = dir / "tree";
        // The last two cases expect the same file, so one left over from the earlier case would
        // satisfy the later check.
        fs::remove_all(to);
        const auto result = recover(
            {carved("display.txt", RescueFileCategory::document, source.string(), 0, 10, std::nullopt, c.relativePath)},
            to, true);
        EXPECT_EQ(result.recoveredCount, 1);
        EXPECT_TRUE(fs::is_regular_file(to / c.expected));
    }
}

TEST_F(FileCarvingRecovery, ExtentsKeepTheirPlaceAndAFailedReadCostsOnlyItsSectors) {
    // Each extent is an offset, a length and a flag for a sparse run. The sparse run has to be
    // written as zeros and not read from offset 0, where the source holds the pattern.
    const std::vector<FileByteExtent> extents{{0x10000, 4096, false}, {0, 8192, true}, {0x20000, 100, false}};
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam(medium);
    // Ten bad bytes at 5000 within the run lie in its tenth 512-byte sector, which covers 4608 to
    // 5119.
    medium.failReads(0x30000 + 5000, 10);
    // The first two items give a length of 0 and leave the size to their extents. The third reads
    // the damaged run as one plain range, so both ways of reading must lose the same sector.
    const auto result =
        recover({carved("whole.bin", RescueFileCategory::other, source.string(), 0, 0, extents),
                 carved("damaged.bin", RescueFileCategory::other, source.string(), 0, 0,
                        std::vector<FileByteExtent>{{0x30000, 8192, false}, {0, 4, true}, {0x20000, 100, false}}),
                 carved("contiguous.bin", RescueFileCategory::other, source.string(), 0x30000, 8192)},
                destination);
    EXPECT_EQ(result.recoveredCount, 3);
    EXPECT_EQ(result.failedCount, 0);

    const Bytes whole = readAll(destination / "Other" / "whole.bin");
    Bytes expected = pattern(0x10000, 4096);
    expected.resize(4096 + 8192, 0);
    const Bytes tail = pattern(0x20000, 100);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(whole, expected);

    // Only the 512-byte sector around the bad bytes reads as zeros; the rest of the run is exact and
    // the runs after it keep their offsets.
    Bytes run = pattern(0x30000, 8192);
    // The hole expected in both damaged files. In the source it starts at 196608 + 4608 = 201216,
    // the offset named in the message.
    std::fill(run.begin() + 4608, run.begin() + 5120, 0);
    Bytes damagedExpected = run;
    // The sparse run of 4 bytes makes the next run start at 8196, off any sector boundary in the
    // output.
    damagedExpected.resize(8192 + 4, 0);
    damagedExpected.insert(damagedExpected.end(), tail.begin(), tail.end());
    EXPECT_EQ(readAll(destination / "Other" / "damaged.bin"), damagedExpected);
    EXPECT_EQ(readAll(destination / "Other" / "contiguous.bin"), run);
    const std::string damage = "recovered with 512 unreadable bytes, written as zeros (source offset and bytes: "
                               "201216 (512))";
    EXPECT_EQ(result.errors,
              (std::vector<std::string>{"damaged.bin: " + damage, "contiguous.bin: " + damage}));
    // Zeros count as recovered bytes, both sparse and unreadable ones: 4096 + 8192 + 100 = 12388,
    // and 8192 + 4 + 100 = 8296.
    EXPECT_EQ(result.totalRecoveredBytes, 12'388 + 8296 + 8192);
    const auto manifest = lines(testsupport::readFile(destination / "Pelorin-Manifest.csv"));
    // The sparse zeros belong to the file's content, so this item stays "Good".
    EXPECT_NE(manifest[1].find(",\"Good\",\"" + vyra::VyraChecksum::sha256(destination / "Other" / "whole.bin")),
              std::string::npos);
    EXPECT_NE(manifest[2].find(",\"Partial\","), std::string::npos) << "a file with holes is never listed as clean";
}

TEST_F(FileCarvingRecovery, ADiskWithBadBlocksCostsTheItemOnlyThoseBlocks) {
    // A 1 MiB file on a disk of 4 KiB sectors, one unreadable block in its middle and two neighbouring
    // ones further on: every other byte comes back, the holes are counted and named.
    const Bytes bytes = pattern(0, 2 * 1024 * 1024);
    // Replaces the fixture's 256 KiB image, because the item runs from 0x80000 to 0x180000 and
    // would lie beyond its end.
    testsupport::writeFile(source, std::string(bytes.begin(), bytes.end()));
    pelorin::SimulatedRawMedium medium;
    medium.presentAsDevice(4096);
    // The integer division rounds 600000 down to a block start: 146 * 4096 = 598016. A single bad
    // byte there costs the whole 4096-byte block, since the simulated device has no smaller
    // sector.
    medium.failReads(0x80000 + 600'000 / 4096 * 4096, 1);
    // Two neighbouring blocks, which the message has to report as one range of 8192 bytes.
    medium.failReads(0x80000 + 0xC0000, 8192);
    pelorin::ScopedRawReadSeam seam(medium);
    const auto result =
        recover({carved("deleted.mov", RescueFileCategory::video, source.string(), 0x80000, 1024 * 1024)}, destination);
    ASSERT_EQ(result.recoveredCount, 1);

    Bytes expected(bytes.begin() + 0x80000, bytes.begin() + 0x180000);
    const std::size_t hole = 600'000 / 4096 * 4096;
    std::fill(expected.begin() + hole, expected.begin() + hole + 4096, 0);
    std::fill(expected.begin() + 0xC0000, expected.begin() + 0xC2000, 0);
    EXPECT_EQ(readAll(destination / "Videos" / "deleted.mov"), expected);
    // The ranges are offsets in the source and not in the file: 524288 + 598016 = 1122304 and
    // 524288 + 786432 = 1310720. Together they hold 4096 + 8192 = 12288 bytes.
    EXPECT_EQ(result.errors,
              std::vector<std::string>{"deleted.mov: recovered with 12288 unreadable bytes, written as zeros (source "
                                       "offset and bytes: 1122304 (4096), 1310720 (8192))"});
}

TEST_F(FileCarvingRecovery, ManifestQuotesEveryTextAndAnEmptyBatchStillWritesBoth) {
    const auto result = recover({carved("say \"hi\".jpg", RescueFileCategory::photo, source.string(), 0, 4),
                                 carved("=SUM(A1).jpg", RescueFileCategory::photo, source.string(), 0, 4)},
                                destination);
    const auto manifest = lines(testsupport::readFile(*result.manifestPath));
    ASSERT_EQ(manifest.size(), 3U);
    // rfind with position 0 can match only at the start, so this tests the beginning of the row.
    // Quotes inside a name are doubled, as CSV requires.
    EXPECT_EQ(manifest[1].rfind("\"say \"\"hi\"\".jpg\",\"Photos\",\"rawCarve\",4,\"Good\",", 0), 0U) << manifest[1];
    // A spreadsheet would take a cell starting with an equals sign as a formula. The apostrophe in
    // front keeps it as text.
    EXPECT_EQ(manifest[2].rfind("\"'=SUM(A1).jpg\",", 0), 0U) << manifest[2];

    // With no items the destination is still created, the manifest consists of the header alone,
    // and the report is written.
    const auto empty = recover({}, dir / "Empty");
    EXPECT_EQ(testsupport::readFile(dir / "Empty" / "Pelorin-Manifest.csv"),
              "Name,Category,Source,Bytes,Integrity,SHA256,Destination");
    ASSERT_TRUE(empty.htmlReportPath.has_value());
    EXPECT_TRUE(fs::is_regular_file(*empty.htmlReportPath));
    EXPECT_EQ(empty.recoveredCount + empty.skippedCount + empty.failedCount + empty.totalRecoveredBytes, 0);
}

TEST_F(FileCarvingRecovery, CountsFailuresAndSkipsAndGoesOn) {
    testsupport::writeFile(dir / "kept.pdf", "a rescued document");
    // 18 is the length of the text written above, and the manifest check further down looks for
    // the same number.
    RecoverableFileItem present = carved("kept.pdf", RescueFileCategory::document, (dir / "kept.pdf").string(), 0, 18);
    // carved() marks items as raw carves, so the kind is changed here to have the item treated as
    // an existing file to copy.
    present.sourceKind = RescueSourceKind::trashScavenge;
    RecoverableFileItem missing = carved("gone.mov", RescueFileCategory::video, (dir / "gone.mov").string(), 0, 9);
    missing.sourceKind = RescueSourceKind::autoSaveCache;
    const std::string unreachable = (dir / "no-such-disk.img").string();

    // One item for each outcome. A raw carve whose source cannot be opened fails with an error, a
    // missing file to copy is skipped without one, and an item of zero length is recovered as an
    // empty file. The failure comes first, which shows that the batch goes on after it.
    const auto result = recover({carved("lost.jpg", RescueFileCategory::photo, unreachable, 0, 100), missing, present,
                                 carved("empty.bin", RescueFileCategory::other, source.string(), 500, 0)},
                                destination);
    EXPECT_EQ(result.recoveredCount, 2);
    EXPECT_EQ(result.skippedCount, 1);
    EXPECT_EQ(result.failedCount, 1);
    const pelorin::FileCarvingError openFailure(pelorin::FileCarvingError::CannotOpenSource{unreachable, ENOENT});
    EXPECT_EQ(result.errors, std::vector<std::string>{"lost.jpg: " + openFailure.localizedDescription()});
    EXPECT_TRUE(fs::is_directory(destination / "Videos")) << "the skipped item's folder was made first";
    EXPECT_TRUE(fs::is_empty(destination / "Videos"));
    EXPECT_EQ(testsupport::readFile(destination / "Documents" / "kept.pdf"), "a rescued document");
    EXPECT_EQ(fs::file_size(destination / "Other" / "empty.bin"), 0U);
    const auto manifest = testsupport::readFile(*result.manifestPath);
    EXPECT_NE(manifest.find("\"empty.bin\",\"Other\",\"rawCarve\",0,\"Good\",\"" + std::string(emptyDigest)),
              std::string::npos);
    EXPECT_NE(manifest.find("\"trashScavenge\",18,"), std::string::npos);

    // A destination of blanks is refused before anything else matters, even with no items to
    // write.
    EXPECT_THROW(recover({}, "  "), pelorin::RecoverySafetyError);
}

TEST_F(FileCarvingRecovery, PreviewsTheFirstBytesOfAnItem) {
    // The length of 0 does not limit the preview of an item that is a file of its own: the last
    // case below still expects 7 bytes.
    RecoverableFileItem file = carved("kept.txt", RescueFileCategory::document, source.string(), 0, 0);
    file.sourceKind = RescueSourceKind::documentRevisions;
    struct Case {
        std::string name;
        RecoverableFileItem item;
        std::int64_t maxBytes;
        std::optional<Bytes> expected;
    };
    // A limit of 25 bytes uses up the sparse run of 10 and then takes only 15 of the 20 bytes in
    // the next one.
    Bytes sparseThenData(10, 0);
    const Bytes data = pattern(0x1000, 15);
    sparseThenData.insert(sparseThenData.end(), data.begin(), data.end());
    // A preview is cut to the item's length, so 100 bytes come back when 4096 are asked for.
    // Asking for nothing and an unreadable source both give no value at all instead of an empty
    // one.
    const Case cases[] = {
        {"carved item shorter than asked", carved("a", RescueFileCategory::other, source.string(), 300, 100), 4096,
         pattern(300, 100)},
        {"nothing asked", carved("a", RescueFileCategory::other, source.string(), 300, 100), 0, std::nullopt},
        {"extents",
         carved("a", RescueFileCategory::other, source.string(), 0, 30,
                std::vector<FileByteExtent>{{0, 10, true}, {0x1000, 20, false}}),
         25, sparseThenData},
        {"unreadable source", carved("a", RescueFileCategory::other, (dir / "none").string(), 0, 30), 10, std::nullopt},
        {"whole file", file, 7, pattern(0, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine.readPreviewData(c.item, std::nullopt, c.maxBytes), c.expected);
    }
}

}  // namespace
