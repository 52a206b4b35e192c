/*
 * Checks the search for a text or byte pattern in a raw image: parsing and trimming the query,
 * matching by mode, limiting the range, reading past bad areas and describing hits. Most tests
 * place texts at known offsets in a filler image, write it to disk and run the engine through
 * find(), setting only the Options that differ. Comparing lists of match offsets checks position,
 * order and duplicates together. Where the number of reads or a read failure matters, a simulated
 * medium is put under the engine by a ScopedRawReadSeam, which has to be alive during the search.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "PelorinCore/Engine/RawPatternSearchEngine.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RawPatternSearchError.hpp"
#include "Support/RawAccessFakes.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace engine = pelorin::RawPatternSearchEngine;
using pelorin::RawPatternMatch;
using pelorin::RawSearchMode;
using SearchError = pelorin::RawPatternSearchError;

constexpr std::uint64_t MiB = 1024 * 1024;

// An image of `size` bytes of filler with texts placed at chosen offsets.
class Image {
public:
    // The full stop used as filler occurs in none of the patterns searched for, so a hit can come
    // only from a placed text.
    explicit Image(std::uint64_t size) : bytes_(size, '.') {}
    // Overwrites in place as long as the text fits; one that runs past the end would lengthen the
    // image.
    Image& put(std::uint64_t offset, const std::string& text) {
        bytes_.replace(offset, text.size(), text);
        return *this;
    }
    // Writes the bytes out at each call. A put() made afterwards reaches the file only through
    // another path() call, so the tests place their texts first.
    std::string path() {
        testsupport::writeFile(dir_ / "disk.img", bytes_);
        return (dir_ / "disk.img").string();
    }

private:
    testsupport::TempDir dir_{"pelorin-search"};
    std::string bytes_;
};

// The defaults search the whole image for exact UTF-8 text. With fd unset the engine opens the
// path itself, and an unset maxLength means up to the end.
struct Options {
    RawSearchMode mode = RawSearchMode::utf8Exact;
    std::uint64_t startOffset = 0;
    std::optional<std::uint64_t> maxLength;
    std::int64_t contextBytes = 4096;
    std::int64_t maxMatches = 1000;
    std::optional<std::int32_t> fd;
    std::function<bool()> shouldCancel = [] { return false; };
};

std::vector<RawPatternMatch> find(const std::string& path, const std::string& query, const Options& options = {}) {
    return engine::search(path, options.fd, query, options.mode, options.startOffset, options.maxLength,
                          options.contextBytes, options.maxMatches, options.shouldCancel, {});
}

std::vector<std::uint64_t> offsets(const std::vector<RawPatternMatch>& hits) {
    std::vector<std::uint64_t> out;
    for (const auto& hit : hits) out.push_back(hit.matchOffset);
    return out;
}

TEST(RawPatternSearchEngine, ParsesHexInEveryUsualSpelling) {
    const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0};
    // Whitespace including the no-break space, commas, colons and hyphens may separate the pairs,
    // and 0x may precede them in either case; what remains is read two digits to a byte.
    for (const char* text : {"FF D8 FF E0", "ffd8ffe0", "0xFF,0xD8,0xFF,0xE0", "0XFF 0Xd8 0xff 0xE0", "FF:D8-FF:E0",
                             "\tFF\u00A0D8\nFF E0 "}) {
        EXPECT_EQ(engine::parseHexPattern(text), jpeg) << text;
    }
    EXPECT_EQ(engine::parseHexPattern("25504446"), (std::vector<std::uint8_t>{0x25, 0x50, 0x44, 0x46}));
    // An odd digit count, a non-hex letter, and input that leaves no digit once separators and
    // prefixes are gone yield nullopt rather than an empty pattern.
    for (const char* text : {"F", "FFF", "GG", "", " , ", "0x", "ÇÇ"}) {
        EXPECT_EQ(engine::parseHexPattern(text), std::nullopt) << text;
    }
}

TEST(RawPatternSearchEngine, RefusesQueriesWithNothingToSearch) {
    Image image(4096);
    const auto path = image.path();
    // Trimming leaves nothing of this query, and that is reported as an error instead of an empty
    // result.
    EXPECT_THROW(find(path, " \n\t "), SearchError);
    try {
        Options hex;
        hex.mode = RawSearchMode::hexBytes;
        // Reaching FAIL() would mean that nothing was thrown. The error carries the trimmed text
        // 'FFF', whose three digits cannot form pairs.
        find(path, "  FFF \n", hex);
        FAIL();
    } catch (const SearchError& error) {
        EXPECT_EQ(error.errorCase(), SearchError::Case(SearchError::InvalidHexPattern{"FFF"}));
        EXPECT_STREQ(error.what(),
                     "Invalid hex byte pattern 'FFF'. Use even-length hex pairs like 'FF D8 FF E0' or '25504446'.");
    }
    try {
        find((std::filesystem::path(path).parent_path() / "missing.img").string(), "x");
        FAIL();
    } catch (const pelorin::FileCarvingError& error) {
        // as<>() gives null when the error holds another case, so this has to stop the test before
        // the pointer is used.
        ASSERT_NE(error.as<pelorin::FileCarvingError::CannotOpenSource>(), nullptr);
        EXPECT_EQ(error.as<pelorin::FileCarvingError::CannotOpenSource>()->errnoValue, ENOENT);
    }
}

TEST(RawPatternSearchEngine, MatchesTextAsEachModeAsks) {
    Image image(8192);
    image.put(100, "invoice").put(200, "INVOICE").put(300, "InVoIcE").put(400, "%PDF-1.7").put(500, "ç Ç");
    const auto path = image.path();

    Options anyCase;
    anyCase.mode = RawSearchMode::utf8CaseInsensitive;
    EXPECT_EQ(offsets(find(path, "Invoice", anyCase)), (std::vector<std::uint64_t>{100, 200, 300}));
    // Case folding leaves non-ASCII letters alone: 'ç' takes two bytes in UTF-8 and the space is
    // at 502, so the 'Ç' at 503 would be a second hit if it were folded.
    EXPECT_EQ(offsets(find(path, "ç", anyCase)), (std::vector<std::uint64_t>{500}));
    EXPECT_EQ(offsets(find(path, "Invoice")), (std::vector<std::uint64_t>{}));

    const auto trimmed = find(path, "  PDF\n");
    ASSERT_EQ(offsets(trimmed), (std::vector<std::uint64_t>{401}));
    EXPECT_EQ(trimmed[0].matchedQuery, "PDF");

    Options hex;
    hex.mode = RawSearchMode::hexBytes;
    EXPECT_EQ(offsets(find(path, "25 50 44 46", hex)), offsets(find(path, "%PDF")));
    // A hex search reports the query as typed, not the bytes it stands for.
    EXPECT_EQ(find(path, "25 50 44 46", hex)[0].matchedQuery, "25 50 44 46");
}

TEST(RawPatternSearchEngine, FindsEachStartOnceAcrossChunksAndNeverOverlapsWithinOne) {
    Image image(9 * MiB);
    // The placements try the edges around multiples of 4 MiB: three bytes on either side of the
    // first, shortly before the second, exactly on it, and flush with the image's end. Even if a
    // stretch near an edge is read twice, its hit must be reported once.
    image.put(4 * MiB - 3, "NEEDLE").put(8 * MiB - 10, "NEEDLE").put(8 * MiB, "NEEDLE").put(9 * MiB - 6, "NEEDLE");
    EXPECT_EQ(offsets(find(image.path(), "NEEDLE")),
              (std::vector<std::uint64_t>{4 * MiB - 3, 8 * MiB - 10, 8 * MiB, 9 * MiB - 6}));

    Image runs(4096);
    runs.put(0, "aaaa");
    // After a hit the scan goes on behind it: the hit at 0 covers bytes 0 and 1, so the next is at
    // 2 and the overlapping start at 1 is left out.
    EXPECT_EQ(offsets(find(runs.path(), "aa")), (std::vector<std::uint64_t>{0, 2}));
}

TEST(RawPatternSearchEngine, StopsAtTheHitLimitWithoutReadingFurther) {
    Image image(12 * MiB);
    // Ten hits lie between 1,000 and 1,902, close to the start of a 12 MiB image, so a limit of
    // three is met early and any needless second read shows in the count.
    for (std::uint64_t i = 0; i < 10; ++i) image.put(1000 + i * 100, "hit");
    const auto path = image.path();
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam(medium);

    Options three;
    three.maxMatches = 3;
    EXPECT_EQ(find(path, "hit", three).size(), 3u);
    EXPECT_EQ(medium.reads().size(), 1u);

    Options none;
    none.maxMatches = 0;
    EXPECT_TRUE(find(path, "hit", none).empty());
    // reads() accumulates over both searches, so a count still at 1 shows that a limit of zero
    // returned before reading.
    EXPECT_EQ(medium.reads().size(), 1u);
}

TEST(RawPatternSearchEngine, SearchesTheRangeAskedFor) {
    Image image(64 * 1024);
    image.put(10, "key").put(20'000, "key").put(40'000, "key");
    const auto path = image.path();
    Options range;
    // The range runs from 15,000 to 25,000, which leaves out the keys at 10 and 40,000.
    range.startOffset = 15'000;
    range.maxLength = 10'000;
    EXPECT_EQ(offsets(find(path, "key", range)), (std::vector<std::uint64_t>{20'000}));
    // Zero counts as no limit, not as an empty range.
    range.maxLength = 0;
    EXPECT_EQ(offsets(find(path, "key", range)), (std::vector<std::uint64_t>{20'000, 40'000}));
    // Adding this length to the start wraps around 64 bits: 15,000 plus the maximum gives 14,999,
    // an end before the start. The range must be clamped to the image instead.
    range.maxLength = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(offsets(find(path, "key", range)), (std::vector<std::uint64_t>{20'000, 40'000}));
    range.startOffset = 64 * 1024;
    EXPECT_TRUE(find(path, "key", range).empty());
}

TEST(RawPatternSearchEngine, SkipsUnreadableAreas) {
    Image image(64 * 1024);
    image.put(100, "lost").put(50'000, "kept");
    const auto path = image.path();
    pelorin::SimulatedRawMedium medium;
    medium.presentAsDevice(512);
    // The first 4,096 bytes fail, yet the search goes on, and the later hit keeps its true offset
    // of 50,000 instead of shifting by what was lost.
    medium.failReads(0, 4096);
    pelorin::ScopedRawReadSeam seam(medium);
    Options anyCase;
    anyCase.mode = RawSearchMode::utf8CaseInsensitive;
    EXPECT_EQ(offsets(find(path, "KEPT", anyCase)), (std::vector<std::uint64_t>{50'000}));
}

TEST(RawPatternSearchEngine, DescribesEachHit) {
    Image image(100'000);
    image.put(5, "A\tmatch\x01here").put(1000, "deep").put(99'000, "tail");
    const auto path = image.path();

    const auto early = find(path, "match");
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].sectorOffset, 0u);
    EXPECT_TRUE(early[0].hexPreview.starts_with("00000000  ")) << early[0].hexPreview;
    // The snippet begins at byte 0, with five filler bytes before the 'A'. The tab appears as a
    // space and the byte 0x01 as a middle dot.
    EXPECT_TRUE(early[0].snippetPreview.starts_with(".....A match\u00B7here...")) << early[0].snippetPreview;

    Options wide;
    wide.contextBytes = 100;
    const auto deep = find(path, "deep", wide);
    EXPECT_TRUE(deep[0].hexPreview.starts_with("000003D8  ")) << deep[0].hexPreview;  // 16 bytes before 1000
    EXPECT_EQ(std::count(deep[0].hexPreview.begin(), deep[0].hexPreview.end(), '\n'), 15);
    // The context is held between 512 and 65,536 bytes: 100 is raised and 1,000,000 is lowered.
    EXPECT_EQ(deep[0].contextBytes, 512);
    wide.contextBytes = 1'000'000;
    EXPECT_EQ(find(path, "deep", wide)[0].contextBytes, 65'536);
    const auto tail = find(path, "tail", wide);
    // The region starts at 24 × 4,096 = 98,304, the last such boundary before the hit at 99,000.
    // The image ends 1,696 bytes later, which cuts the context short.
    EXPECT_EQ(tail[0].sectorOffset, 98'304u);
    EXPECT_EQ(tail[0].contextBytes, 100'000 - 98'304);
}

TEST(RawPatternSearchEngine, HandsOutHitsAsTheyAreFoundAndHonoursCancellation) {
    Image image(9 * MiB);
    image.put(10, "mark").put(20, "mark").put(5 * MiB, "mark");
    const auto path = image.path();

    std::vector<std::uint64_t> streamed;
    // An empty cancellation function is passed and must be accepted. The callback receives the
    // same hits in the same order as the returned list.
    const auto hits = engine::search(path, std::nullopt, "mark", RawSearchMode::utf8Exact, 0, std::nullopt, 512, 10, {},
                                     [&](const RawPatternMatch& hit) { streamed.push_back(hit.matchOffset); });
    EXPECT_EQ(streamed, offsets(hits));
    EXPECT_EQ(streamed.size(), 3u);

    const int before = rawaccess::openDescriptorCount();
    int asked = 0;
    Options cancelSecond;
    // Answers true to the second question only, so the engine has to stop at the first true. Hits
    // from the part already searched are kept, and the one at 5 MiB is not reached.
    cancelSecond.shouldCancel = [&] { return ++asked == 2; };
    EXPECT_EQ(offsets(find(path, "mark", cancelSecond)), (std::vector<std::uint64_t>{10, 20}));
    // The count matches again only if the descriptor opened for the cancelled search was closed.
    EXPECT_EQ(rawaccess::openDescriptorCount(), before);
}

TEST(RawPatternSearchEngine, LeavesTheCallersDescriptorOpen) {
    Image image(4096);
    image.put(64, "own");
    const auto path = image.path();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Options given;
    given.fd = fd;
    // The path names no image, so a hit proves that the given descriptor was read. It stays the
    // caller's to close, which the fcntl() call confirms by failing on a closed one.
    EXPECT_EQ(offsets(find("/nonexistent", "own", given)), (std::vector<std::uint64_t>{64}));
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    ::close(fd);
}

TEST(RawPatternMatch, BecomesATextItemOverItsAlignedRegion) {
    const RawPatternMatch match(host::Uuid::random(), 0x1A2B3, 0x1A000, 4096, "", "", "Invoice");
    // Name and notes give the exact match at 0x1A2B3, while the byte range covers the aligned
    // region from 0x1A000. The index is padded to three digits, so 7 becomes 007 and 1234 below
    // stays whole.
    const auto item = match.toRecoverableItem("/dev/rdisk4", 7);
    EXPECT_EQ(item.displayName, "Match_007_0x1A2B3.txt");
    EXPECT_EQ(item.fileExtension, "txt");
    EXPECT_EQ(item.category, pelorin::RescueFileCategory::document);
    EXPECT_EQ(item.sourceKind, pelorin::RescueSourceKind::rawCarve);
    EXPECT_EQ(item.byteOffset, 0x1A000u);
    EXPECT_EQ(item.byteLength, 4096);
    EXPECT_EQ(item.integrity, pelorin::RescueIntegrity::good);
    EXPECT_EQ(item.notes, "Raw Pattern Match 'Invoice' @ 0x1A2B3");
    // A negative length becomes 0 in the item instead of being passed on.
    EXPECT_EQ(RawPatternMatch(host::Uuid(), 0, 0, -1, "", "", "q").toRecoverableItem("/x", 1234).byteLength, 0);
    EXPECT_EQ(RawPatternMatch(host::Uuid(), 0, 0, 1, "", "", "q").toRecoverableItem("/x", 1234).displayName,
              "Match_1234_0x0.txt");
}

TEST(RawSearchMode, LabelsAndRawValues) {
    EXPECT_EQ(pelorin::label(RawSearchMode::utf8CaseInsensitive, vyra::VyraLanguage::en), "Text (Any Case)");
    EXPECT_EQ(pelorin::label(RawSearchMode::hexBytes, vyra::VyraLanguage::tr), "Hex Bayt Dizisi");
    // Parsing takes the raw name and refuses the display label, so labels can be reworded or
    // translated without affecting it.
    EXPECT_EQ(pelorin::fromRawValue(host::Tag<RawSearchMode>{}, "utf8Exact"), RawSearchMode::utf8Exact);
    EXPECT_EQ(pelorin::fromRawValue(host::Tag<RawSearchMode>{}, "Text (Exact)"), std::nullopt);
}

}  // namespace
