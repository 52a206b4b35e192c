#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCoreTests/Support/CameraRawFiles.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/CarvedFileFixtures.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using carving::RawImage;
using pelorin::CarveScanProgress;
using pelorin::FileCarvingEngine;
using pelorin::FileCarvingError;
using pelorin::RecoverableFileItem;
using pelorin::RescueFileCategory;
using pelorin::RescueIntegrity;
using pelorin::SectorCellState;

constexpr std::size_t MiB = 1024 * 1024;

using rescuesupport::everyCategory;

struct ScanRecord {
    std::vector<RecoverableFileItem> items;
    std::vector<RecoverableFileItem> announced;
    std::vector<CarveScanProgress> reports;
};

struct ScanOptions {
    std::set<RescueFileCategory> categories = everyCategory;
    bool deduplicate = false;
    std::int64_t gridCells = 16;
    std::uint64_t start = 0;
    std::optional<std::uint64_t> maxLength;
    std::optional<std::int32_t> fd;
    bool preservePartial = false;
    std::function<bool()> shouldCancel;
};

class FileCarvingScan : public ::testing::Test {
protected:
    ScanRecord scan(const std::filesystem::path& source, const ScanOptions& options = {}) {
        ScanRecord record;
        record.items = engine.scan(
            source.string(), options.fd, options.start, options.maxLength, options.categories, options.deduplicate,
            options.gridCells, options.preservePartial, options.shouldCancel,
            [&](const RecoverableFileItem& item) { record.announced.push_back(item); },
            [&](const CarveScanProgress& progress) { record.reports.push_back(progress); });
        return record;
    }

    std::filesystem::path image(const RawImage& raw, const std::string& name = "disk.img") {
        return raw.write(dir / name);
    }

    testsupport::TempDir dir{"carving-scan"};
    host::ManualClock clock;
    FileCarvingEngine engine{clock};
};

std::vector<std::string> extensionsOf(const std::vector<RecoverableFileItem>& items) {
    std::vector<std::string> extensions;
    for (const auto& item : items) extensions.push_back(item.fileExtension);
    return extensions;
}

TEST_F(FileCarvingScan, FindsTheSixFilesOfTheDemoImageWithoutReadingTheSourceAgain) {
    const auto path = FileCarvingEngine::createSyntheticDemoImage(dir / "demo" / "demo.img");
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam(medium);
    const auto record = scan(path);

    ASSERT_EQ(extensionsOf(record.items), (std::vector<std::string>{"jpg", "png", "pdf", "docx", "mp4", "sqlite"}));
    EXPECT_EQ(record.announced, record.items);
    const std::vector<std::string> names{"Carved_0001.jpg",  "Carved_0002.png", "Carved_0003.pdf",
                                         "Carved_0004.docx", "Carved_0005.mp4", "Carved_0006.sqlite"};
    // The demo's JPEG holds no picture that decodes, its PDF no cross-reference table that would
    // vouch for its end, and its recording's index no boxes; its archive's end record and its
    // database's page count state their ends, which nothing checks and nothing contradicts.
    using enum RescueIntegrity;
    const std::vector<RescueIntegrity> grades{partial, excellent, good, good, partial, good};
    for (std::size_t i = 0; i < record.items.size(); ++i) {
        const auto& item = record.items[i];
        SCOPED_TRACE(item.displayName);
        EXPECT_EQ(item.displayName, names[i]);
        EXPECT_EQ(item.integrity, grades[i]);
        EXPECT_EQ(item.sourceKind, pelorin::RescueSourceKind::rawCarve);
        EXPECT_EQ(item.sourcePath, path.string());
        ASSERT_TRUE(item.sha256.has_value());
        EXPECT_EQ(item.sha256->size(), 64U);
    }
    EXPECT_EQ(record.items[1].byteLength, 69);
    EXPECT_EQ(record.items[3].category, RescueFileCategory::document);
    EXPECT_EQ(record.items[4].byteLength, 20 + 264 + 72);
    EXPECT_EQ(record.items[5].byteLength, 8192);
    // Every candidate was resolved from the bytes the sweep had already read: the only reads are
    // those of the one window (an uncached read of an odd length is retried on whole blocks).
    for (const auto& read : medium.reads()) EXPECT_EQ(read.offset, 0U);

    ASSERT_FALSE(record.reports.empty());
    const auto& last = record.reports.back();
    EXPECT_EQ(last.bytesScanned, last.totalBytes);
    EXPECT_EQ(last.totalBytes, std::filesystem::file_size(path));
    EXPECT_EQ(last.hitsFound, 6);
    EXPECT_EQ(last.currentPhase, "Signature carving");
    EXPECT_NE(std::ranges::count(last.sectorCells, SectorCellState::hitFound), 0);
    EXPECT_EQ(std::ranges::count(last.sectorCells, SectorCellState::pending), 0);
}

TEST_F(FileCarvingScan, RangeAndGridFollowTheArguments) {
    const auto path = image(RawImage(64 * 1024).place(0, carving::jpeg(false)));
    struct Case {
        std::int64_t gridCells;
        std::uint64_t start;
        std::optional<std::uint64_t> maxLength;
        std::size_t expectedCells;
        std::uint64_t expectedTotal;
    };
    const Case cases[] = {
        {0, 0, std::nullopt, 16, 65'536}, {10, 0, 0, 16, 65'536},       {1000, 0, 1 << 30, 1000, 65'536},
        {16, 4096, 8192, 16, 8192},       {16, 60'000, 8192, 16, 5536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gridCells << " cells from " << c.start);
        ScanOptions options;
        options.gridCells = c.gridCells;
        options.start = c.start;
        options.maxLength = c.maxLength;
        const auto record = scan(path, options);
        ASSERT_FALSE(record.reports.empty());
        EXPECT_EQ(record.reports.back().sectorCells.size(), c.expectedCells);
        EXPECT_EQ(record.reports.back().totalBytes, c.expectedTotal);
        EXPECT_EQ(record.reports.back().bytesScanned, c.expectedTotal);
        EXPECT_EQ(record.items.size(), c.start == 0 ? 1U : 0U);
    }
}

int openDescriptorCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

TEST_F(FileCarvingScan, RefusesSourcesItCannotSweepAndClosesOnlyItsOwnDescriptor) {
    const auto empty = image(RawImage(0), "empty.img");
    const auto small = image(RawImage(8192), "small.img");
    const auto expectError = [&](const std::filesystem::path& path, std::uint64_t start,
                                 const FileCarvingError::Case& expected) {
        ScanOptions options;
        options.start = start;
        try {
            scan(path, options);
            ADD_FAILURE() << "no error for " << path;
        } catch (const FileCarvingError& error) {
            EXPECT_EQ(error.errorCase(), expected);
        }
    };
    expectError(empty, 0, FileCarvingError::EmptySource{empty.string()});
    expectError(small, 8192, FileCarvingError::EmptySource{small.string()});
    expectError(dir / "missing.img", 0, FileCarvingError::CannotOpenSource{(dir / "missing.img").string(), ENOENT});

    const int before = openDescriptorCount();
    ScanOptions negative;
    negative.fd = -1;
    scan(small, negative);
    EXPECT_EQ(openDescriptorCount(), before);

    const int given = ::open(small.c_str(), O_RDONLY);
    ScanOptions withDescriptor;
    withDescriptor.fd = given;
    scan(small, withDescriptor);
    EXPECT_NE(::fcntl(given, F_GETFD), -1) << "a given descriptor stays open";
    // Its flags are the caller's again, after a sweep and after a cancelled one: a one-byte read at
    // an odd offset still works.
    char byte = 0;
    EXPECT_EQ(::pread(given, &byte, 1, 1), 1);
    withDescriptor.shouldCancel = [] { return true; };
    EXPECT_THROW(scan(small, withDescriptor), FileCarvingError);
    EXPECT_EQ(::pread(given, &byte, 1, 1), 1);
    ::close(given);

    // A path through a link is swept as the image it leads to.
    std::filesystem::create_symlink(small, dir / "link.img");
    EXPECT_EQ(scan(dir / "link.img").reports.back().bytesScanned, 8192U);
}

TEST_F(FileCarvingScan, KeepsOnlyTheEnabledCategories) {
    RawImage raw(MiB);
    raw.place(0x1000, carving::zip("word/document.xml"))
        .place(0x3000, carving::zip("notes/readme.txt"))
        .place(0x5000, carving::mp3(3))
        .place(0x90000, carving::jpeg(false));
    const auto path = image(raw);
    struct Case {
        std::set<RescueFileCategory> categories;
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        {{RescueFileCategory::document}, {"docx"}},
        {{RescueFileCategory::archive}, {"zip"}},
        {{RescueFileCategory::archive, RescueFileCategory::document}, {"docx", "zip"}},
        {{RescueFileCategory::audio}, {"mp3"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.extensions));
        ScanOptions options;
        options.categories = c.categories;
        const auto record = scan(path, options);
        EXPECT_EQ(extensionsOf(record.items), c.extensions);
        ASSERT_FALSE(record.reports.empty());
        EXPECT_EQ(record.reports.back().bytesScanned, MiB);
    }
}

TEST_F(FileCarvingScan, LooksForNoFileInsideOneAlreadyFound) {
    RawImage raw(256 * 1024);
    raw.place(0x2000, carving::jpeg(true)).place(0x9000, carving::isoMedia("isom", 4000, true));
    const auto record = scan(image(raw));
    ASSERT_EQ(extensionsOf(record.items), (std::vector<std::string>{"jpg", "mp4"}));
    EXPECT_EQ(record.items[0].notes, "JPEG Image \u2014 EXIF-safe full frame");
    EXPECT_EQ(record.items[0].byteLength, static_cast<std::int64_t>(carving::jpeg(true).size()));
}

TEST_F(FileCarvingScan, AGuessedLengthHidesNothingFromTheSweep) {
    // Six stray bytes pass for an audio stream cut inside its header, of a guessed 256 KiB; the
    // photo 100,000 bytes on is still found, and so is the one behind a document whose length is a
    // guess too. Each guess keeps its length, graded as cut.
    RawImage raw(2 * MiB);
    raw.place(0x1000, Bytes{0x66, 0x4C, 0x61, 0x43, 0x00, 0x00})
        .place(0x1000 + 100'000, carving::jpeg(false))
        .place(0x100000, Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})
        .place(0x100000 + 40'000, carving::jpeg(false));
    const auto record = scan(image(raw));
    ASSERT_EQ(extensionsOf(record.items), (std::vector<std::string>{"flac", "jpg", "doc", "jpg"}));
    EXPECT_EQ(record.items[0].byteLength, 256 * 1024);
    EXPECT_EQ(record.items[0].integrity, RescueIntegrity::partial);
    EXPECT_EQ(record.items[1].byteOffset, 0x1000U + 100'000U);
    EXPECT_EQ(record.items[1].integrity, RescueIntegrity::excellent);
    EXPECT_EQ(record.items[2].integrity, RescueIntegrity::partial);
    EXPECT_EQ(record.items[3].byteOffset, 0x100000U + 40'000U);
}

TEST_F(FileCarvingScan, DeduplicationDropsRepeatsWithoutUsingTheirNumbers) {
    // Two databases that differ only after their first 4 MiB count as the same file.
    constexpr std::size_t databaseBytes = 4 * MiB + 8192;
    Bytes first = carving::sqlite(4096, databaseBytes / 4096, databaseBytes);
    Bytes second = first;
    second.back() = 0x7F;
    RawImage raw(3 * databaseBytes);
    raw.place(0, first).place(databaseBytes + 4096, second).place(2 * databaseBytes + 8192, carving::jpeg(false));
    const auto path = image(raw);

    ScanOptions deduplicating;
    deduplicating.deduplicate = true;
    const auto once = scan(path, deduplicating);
    ASSERT_EQ(extensionsOf(once.items), (std::vector<std::string>{"sqlite", "jpg"}));
    EXPECT_EQ(once.items[1].displayName, "Carved_0002.jpg");
    EXPECT_EQ(once.announced.size(), 2U);

    const auto twice = scan(path);
    ASSERT_EQ(extensionsOf(twice.items), (std::vector<std::string>{"sqlite", "sqlite", "jpg"}));
    EXPECT_EQ(twice.items[0].sha256, twice.items[1].sha256);
    EXPECT_EQ(twice.items[2].displayName, "Carved_0003.jpg");
}

// Windows are read ahead while the one before is examined, and candidates that run past their
// window are resolved from the window read ahead; none of that may change what is found.
TEST_F(FileCarvingScan, ReadingAheadFindsWhatPlainReadsFind) {
    RawImage raw(13 * MiB, true);
    raw.place(4 * MiB - 100, carving::jpeg(true))
        .place(8 * MiB - 2000, carving::zip("word/document.xml", 3000))
        .place(8 * MiB + 5000, carving::isoMedia("mp42", 3 * MiB, true))
        .place(13 * MiB - 600, carving::jpeg(false));
    const auto path = image(raw);
    const auto found = [&] {
        std::vector<std::tuple<std::string, std::uint64_t, std::int64_t, std::string>> summary;
        for (const auto& item : scan(path).items) {
            summary.emplace_back(item.fileExtension, item.byteOffset, item.byteLength, item.sha256.value_or(""));
        }
        return summary;
    };
    const auto readingAhead = found();
    pelorin::RawReadSeam plainReads;
    pelorin::ScopedRawReadSeam seam(plainReads);
    EXPECT_EQ(found(), readingAhead);
    const auto hasFileAt = [&](std::uint64_t offset) {
        return std::ranges::any_of(readingAhead, [&](const auto& item) { return std::get<1>(item) == offset; });
    };
    EXPECT_TRUE(hasFileAt(4 * MiB - 100));
    EXPECT_TRUE(hasFileAt(8 * MiB - 2000));
    EXPECT_TRUE(hasFileAt(8 * MiB + 5000));
}

// A camera's card of raw photos, one with a JPEG written over its sensor data and the last cut by
// cleared space: the search of each raw's unchecked sensor data for a file behind it and for
// cleared space reads the windows the sweep goes on to, so the card is read about once, and what
// is found does not depend on it.
TEST_F(FileCarvingScan, ACardOfRawPhotosIsReadAboutOnce) {
    constexpr std::size_t cardCluster = 32 * 1024;
    const auto nextCluster = [](std::size_t at) { return (at + cardCluster - 1) / cardCluster * cardCluster; };
    std::vector<carving::CameraRaw> raws;
    for (const std::size_t sensor : {5 * MiB, 7 * MiB + 3, 6 * MiB}) {
        raws.push_back(carving::cameraRaw(carving::RawStyle::nef, sensor));
    }
    std::vector<std::size_t> rawAt;
    for (std::size_t at = 0; const auto& raw : raws) {
        rawAt.push_back(at);
        at = nextCluster(at + raw.bytes.size());
    }
    const std::size_t jpegAt = nextCluster(rawAt[1] + raws[1].sensorAt + 3 * MiB);
    const std::size_t clearedAt = nextCluster(rawAt[2] + raws[2].sensorAt + 4 * MiB);
    RawImage card(nextCluster(rawAt.back() + raws.back().bytes.size()) + cardCluster);
    card.place(rawAt[0], raws[0].bytes).place(rawAt[1], raws[1].bytes).place(jpegAt, carving::jpeg(false));
    const auto cut = raws[2].bytes.begin() + static_cast<std::ptrdiff_t>(clearedAt - rawAt[2]);
    card.place(rawAt[2], Bytes(raws[2].bytes.begin(), cut));
    const auto path = image(card);

    using Found = std::vector<std::tuple<std::uint64_t, std::int64_t, RescueIntegrity>>;
    const auto found = [&] {
        Found summary;
        for (const auto& item : scan(path).items) {
            summary.emplace_back(item.byteOffset, item.byteLength, item.integrity);
        }
        return summary;
    };
    using enum RescueIntegrity;
    const Found expected{
        {rawAt[0], std::ssize(raws[0].bytes), good},
        {rawAt[1], static_cast<std::int64_t>(jpegAt - rawAt[1]), partial},
        {jpegAt, std::ssize(carving::jpeg(false)), excellent},
        {rawAt[2], static_cast<std::int64_t>(clearedAt - rawAt[2]), partial},
    };
    pelorin::SimulatedRawMedium medium;
    {
        pelorin::ScopedRawReadSeam seam(medium);
        EXPECT_EQ(found(), expected);
    }
    std::uint64_t bytesRead = 0;
    for (const auto& read : medium.reads()) bytesRead += read.count;
    EXPECT_LT(bytesRead, card.bytes().size() + card.bytes().size() / 8);
    // Read ahead by the kernel, the same.
    EXPECT_EQ(found(), expected);
}

// One raw photo whose unchecked sensor data hold what a card may hold there: a photo written over
// them at or beside the edge of a window, or past the reach of the read-ahead; cleared space in
// front of one; places that begin like a signature and are none, a few or tens of thousands of
// them. The raw ends at the first of cleared space or a photo, and every photo is found, on a
// card of any size, whether the windows are read ahead by the kernel or one by one.
TEST_F(FileCarvingScan, ARawEndsAtTheFirstOfClearedSpaceOrAPhotoWhateverLiesInItsSensorData) {
    constexpr std::size_t window = 4 * MiB;
    constexpr std::size_t clearedBytes = 65'536;
    const Bytes jpeg = carving::jpeg(false);
    const Bytes heif = carving::heifWithExif(48 * 1024, true);
    // Begin like a photo and like a PDF, and are neither.
    const Bytes decoys[] = {{0xFF, 0xD8, 0xFF, 0x00}, {'%', 'P', 'D', 'X'}};
    struct Case {
        std::string name;
        std::size_t sensorBytes;
        std::vector<std::size_t> photosAt;  // on the card; past its end, counted back from there
        std::optional<std::size_t> clearedAt;
        std::size_t decoyEvery = 0;
        std::optional<std::size_t> unreadableAt;  // a block of 4 KiB, on the medium read window by window
        bool foundByItsBox = false;                // a HEIF photo, whose signature lies 4 bytes into it
    };
    const std::size_t cardEnd = std::numeric_limits<std::size_t>::max();
    const std::vector<Case> cases{
        {"a photo at a window's edge", 6 * MiB, {window}, std::nullopt, 4093, std::nullopt},
        {"a photo a byte before a window's edge", 6 * MiB, {window - 1}, std::nullopt, 4093, std::nullopt},
        {"a photo a byte after a window's edge", 6 * MiB, {window + 1}, std::nullopt, 4093, std::nullopt},
        {"a photo across a window's edge", 6 * MiB, {window - 300}, std::nullopt, 4093, std::nullopt},
        {"a photo at a window's edge behind a decoy every 8 bytes", 6 * MiB, {window}, std::nullopt, 8, std::nullopt},
        {"a photo behind a decoy every 8 bytes, off the edges", 6 * MiB, {5 * MiB + 7, 5 * MiB + 70'001},
         std::nullopt, 8, std::nullopt},
        {"cleared space in front of a photo", 6 * MiB, {3 * MiB}, MiB + 5, 4093, std::nullopt},
        {"a photo past the read-ahead", 40 * MiB, {9 * window + 5}, std::nullopt, 4093, std::nullopt},
        {"cleared space past the read-ahead, in front of a photo", 40 * MiB, {37 * MiB}, 34 * MiB, 4093, std::nullopt},
        {"a card smaller than a window, a photo at its very end", MiB, {cardEnd}, std::nullopt, 4093, std::nullopt},
        {"an unreadable block in the third window read ahead, a photo behind it", 20 * MiB, {4 * window + 5},
         std::nullopt, 4093, 3 * window + 8192},
        {"a photo found by its box, the box across a window's edge", 6 * MiB, {window - 6}, std::nullopt, 4093,
         std::nullopt, true},
        {"a photo found by its box, the box at a window's edge", 6 * MiB, {window - 4}, std::nullopt, 4093,
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& photo = c.foundByItsBox ? heif : jpeg;
        carving::CameraRaw raw = carving::cameraRaw(carving::RawStyle::nef, c.sensorBytes);
        ASSERT_EQ(raw.bytes.size(), raw.sensorAt + c.sensorBytes);
        for (std::size_t at = raw.sensorAt, k = 0; c.decoyEvery > 0 && at + 4 <= raw.bytes.size(); at += c.decoyEvery) {
            const Bytes& decoy = decoys[k++ % std::size(decoys)];
            std::ranges::copy(decoy, raw.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // An odd size: no multiple of a sector.
        RawImage card(raw.bytes.size() + photo.size() + 8192 + 333);
        card.place(0, raw.bytes);
        if (c.clearedAt) card.place(*c.clearedAt, Bytes(clearedBytes, 0));
        std::vector<std::size_t> photosAt;
        for (const std::size_t at : c.photosAt) {
            photosAt.push_back(at == cardEnd ? card.bytes().size() - photo.size() : at);
            card.place(photosAt.back(), photo);
        }
        const auto path = image(card);

        using Found = std::vector<std::tuple<std::uint64_t, std::int64_t, RescueIntegrity>>;
        using enum RescueIntegrity;
        std::size_t rawEnd = std::min(photosAt.front(), c.clearedAt.value_or(raw.bytes.size()));
        rawEnd = std::min(rawEnd, raw.bytes.size());
        Found expected{{0, static_cast<std::int64_t>(rawEnd), rawEnd == raw.bytes.size() ? good : partial}};
        for (const std::size_t at : photosAt) {
            expected.emplace_back(at, std::ssize(photo), c.foundByItsBox ? good : excellent);
        }
        const auto found = [&] {
            Found summary;
            for (const auto& item : scan(path).items) summary.emplace_back(item.byteOffset, item.byteLength, item.integrity);
            return summary;
        };
        if (!c.unreadableAt) {
            EXPECT_EQ(found(), expected) << "read ahead by the kernel";
        }
        pelorin::SimulatedRawMedium medium;
        pelorin::ScopedRawReadSeam seam(medium);
        if (c.unreadableAt) medium.failReads(*c.unreadableAt, 4096);
        EXPECT_EQ(found(), expected) << "read window by window";
        // Unreadable blocks are tried again on their own, by design.
        if (c.unreadableAt) continue;
        // A read of an odd length that an uncached source refuses, tried again at once on whole
        // blocks, is one read.
        const auto reads = medium.reads();
        std::uint64_t bytesRead = 0;
        for (std::size_t k = 0; k < reads.size(); ++k) {
            const auto& read = reads[k];
            const bool refused = k + 1 < reads.size() && reads[k + 1].offset == read.offset / 4096 * 4096 &&
                                 reads[k + 1].offset + reads[k + 1].count >= read.offset + read.count;
            if (!refused) bytesRead += read.count;
        }
        EXPECT_LT(bytesRead, card.bytes().size() + card.bytes().size() / 8) << "the card is read about once";
    }
}

// A bad block costs only itself: the bytes in front of it are still examined, and an unreadable
// region is crossed one block at a time.
TEST_F(FileCarvingScan, StepsOverUnreadableBlocksOneAtATime) {
    constexpr std::uint64_t block = 8192;
    struct Case {
        std::string name;
        std::uint64_t badOffset;
        std::uint64_t badLength;
        bool endsWithFullReport;
    };
    const Case cases[] = {{"bad area in the middle", MiB, 2 * block + 1, true},
                          {"bad area at the end", 2 * MiB - 4096, 512, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawImage raw(2 * MiB);
        raw.place(0x1000, carving::jpeg(false)).place(MiB + MiB / 2, carving::jpeg(false));
        const auto path = image(raw);
        pelorin::SimulatedRawMedium medium;
        pelorin::ScopedRawReadSeam seam(medium);
        medium.presentAsDevice(block);
        medium.failReads(c.badOffset, c.badLength);

        ScanOptions options;
        options.gridCells = 32;
        const auto record = scan(path, options);
        std::vector<std::uint64_t> offsets;
        for (const auto& item : record.items) offsets.push_back(item.byteOffset);
        EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0x1000, MiB + MiB / 2}));
        ASSERT_FALSE(record.reports.empty());
        const auto& last = record.reports.back();
        const auto badCells = std::ranges::count(last.sectorCells, SectorCellState::badSector);
        if (c.endsWithFullReport) {
            EXPECT_EQ(last.bytesScanned, 2 * MiB);
            EXPECT_EQ(badCells, 1);
            EXPECT_EQ(last.sectorCells[16], SectorCellState::badSector);
            EXPECT_EQ(last.sectorCells[0], SectorCellState::hitFound);
            EXPECT_EQ(last.sectorCells[24], SectorCellState::hitFound);
            // Inside the region every block was tried once on its own, and the first readable one
            // after it too.
            std::vector<std::uint64_t> blockReads;
            for (const auto& read : medium.reads()) {
                if (read.count == block && read.offset > MiB) blockReads.push_back(read.offset);
            }
            EXPECT_EQ(blockReads, (std::vector<std::uint64_t>{MiB + block, MiB + 2 * block, MiB + 3 * block}));
        } else {
            EXPECT_LT(last.bytesScanned, 2 * MiB) << "the last block is skipped without a report";
            EXPECT_EQ(badCells, 0);
        }
    }
}

TEST_F(FileCarvingScan, APhotoBesideOrAcrossAnUnreadableBlockIsListed) {
    constexpr std::uint64_t block = 8192;
    const Bytes photo = carving::jpeg(false);
    struct Case {
        std::string name;
        std::uint64_t photoAt;
        RescueIntegrity integrity;
    };
    // Whole in front of the block; or its header in front of it and the rest unreadable.
    const Case cases[] = {{"photo in front of the block", MiB - block, RescueIntegrity::excellent},
                          {"photo across the block", MiB - 100, RescueIntegrity::partial}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawImage raw(2 * MiB);
        raw.place(c.photoAt, photo);
        const auto path = image(raw);
        pelorin::SimulatedRawMedium medium;
        pelorin::ScopedRawReadSeam seam(medium);
        medium.presentAsDevice(block);
        medium.failReads(MiB, block);
        const auto record = scan(path);
        ASSERT_EQ(record.items.size(), 1U);
        EXPECT_EQ(record.items[0].byteOffset, c.photoAt);
        EXPECT_EQ(record.items[0].integrity, c.integrity);
        if (c.integrity == RescueIntegrity::excellent) {
            EXPECT_EQ(record.items[0].byteLength, std::ssize(photo));
        }
    }
}

// A window cut short in front of an unreadable block ends at a readable byte: a photo found by
// its box that begins in its last bytes, the box in the next window's first, is listed.
TEST_F(FileCarvingScan, APhotoAcrossTheEndOfAWindowCutShortByAnUnreadableBlockIsListed) {
    const Bytes photo = carving::heifWithExif(48 * 1024, true);
    // The window at 0 is read again in halves down to 768 KiB, which all lie before the block.
    constexpr std::uint64_t cutAt = 3 * MiB / 4;
    for (const std::uint64_t photoAt : {cutAt - 4, cutAt - 1}) {
        SCOPED_TRACE(photoAt);
        RawImage raw(3 * MiB);
        raw.place(photoAt, photo);
        const auto path = image(raw);
        pelorin::SimulatedRawMedium medium;
        pelorin::ScopedRawReadSeam seam(medium);
        medium.failReads(MiB + MiB / 4, 4096);
        const auto record = scan(path);
        ASSERT_EQ(record.items.size(), 1U);
        EXPECT_EQ(record.items[0].byteOffset, photoAt);
        EXPECT_EQ(record.items[0].byteLength, std::ssize(photo));
    }
}

TEST_F(FileCarvingScan, APhotoCutByAnUnreadableRangeKeepsWhatWasReadInFrontOfIt) {
    constexpr std::uint64_t block = 8192;
    constexpr std::uint64_t readable = 364'544;  // of the photo, in front of the range
    // A photo whose scan data run on past the range, without an end.
    Bytes photo = carving::jpeg(false);
    photo.resize(photo.size() - 2);
    photo.resize(2 * readable, 0x55);
    RawImage raw(2 * MiB);
    raw.place(MiB - readable, photo);
    const auto path = image(raw);
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam(medium);
    medium.presentAsDevice(block);
    medium.failReads(MiB, 4 * block);
    const auto record = scan(path);
    ASSERT_EQ(record.items.size(), 1U);
    EXPECT_EQ(record.items[0].byteOffset, MiB - readable);
    EXPECT_EQ(record.items[0].byteLength, static_cast<std::int64_t>(readable));
    EXPECT_EQ(record.items[0].integrity, RescueIntegrity::partial);
}

TEST_F(FileCarvingScan, CancellationKeepsOrDropsTheFindings) {
    RawImage raw(9 * MiB);
    raw.place(0x1000, carving::jpeg(false)).place(8 * MiB + 0x1000, carving::jpeg(false));
    const auto path = image(raw);
    int asked = 0;
    ScanOptions options;
    options.shouldCancel = [&] { return ++asked > 1; };

    options.preservePartial = true;
    const auto kept = scan(path, options);
    ASSERT_EQ(kept.items.size(), 1U);
    ASSERT_EQ(kept.reports.size(), 2U);
    EXPECT_EQ(kept.reports.back().currentPhase, "Scan stopped (results kept)");
    EXPECT_EQ(kept.reports.back().bytesScanned, 4 * MiB);
    EXPECT_EQ(kept.reports.back().hitsFound, 1);

    asked = 0;
    options.preservePartial = false;
    std::vector<CarveScanProgress> reports;
    try {
        engine.scan(path.string(), std::nullopt, 0, std::nullopt, everyCategory, false, 16, false, options.shouldCancel,
                    {}, [&](const CarveScanProgress& progress) { reports.push_back(progress); });
        ADD_FAILURE() << "the scan was not cancelled";
    } catch (const FileCarvingError& error) {
        EXPECT_EQ(error.errorCase(), FileCarvingError::Case{FileCarvingError::Cancelled{}});
    }
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].currentPhase, "Signature carving");
}

TEST_F(FileCarvingScan, ReportsProgressAtMostEveryEightyMilliseconds) {
    const auto path = image(RawImage(13 * MiB));
    std::vector<CarveScanProgress> reports;
    int windows = 0;
    engine.scan(
        path.string(), std::nullopt, 0, std::nullopt, everyCategory, false, 16, false,
        [&] {
            // Each window takes 50 ms of the scan's clock.
            if (windows++ > 0) clock.advance(std::chrono::milliseconds(50));
            return false;
        },
        {}, [&](const CarveScanProgress& progress) { reports.push_back(progress); });
    // Windows end at 0, 50, 100 and 150 ms (the last one short): reports at 0, 100 and the end.
    ASSERT_EQ(reports.size(), 3U);
    EXPECT_EQ(reports[0].bytesScanned, 4 * MiB);
    EXPECT_EQ(reports[1].bytesScanned, 12 * MiB);
    EXPECT_EQ(reports[2].bytesScanned, 13 * MiB);
    EXPECT_DOUBLE_EQ(reports[0].elapsedSeconds, 0.001);
    EXPECT_DOUBLE_EQ(reports[2].elapsedSeconds, 0.15);
    EXPECT_DOUBLE_EQ(reports[2].throughputBytesPerSec, 13 * MiB / 0.15);
    EXPECT_EQ(std::ranges::count(reports[2].sectorCells, SectorCellState::empty), 16);
}

}  // namespace
