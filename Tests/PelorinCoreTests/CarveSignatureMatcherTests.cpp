/*
 * Checks the two stages that find file starts in raw bytes: a matcher that decides which
 * signature, if any, fits at one position, and a candidate finder that skips ahead to positions
 * worth asking about. One table of small byte samples feeds both, first matched one by one, then
 * scattered through random data for the finder. The finder may stop where nothing matches but must
 * not pass over a match, and its vector and scalar paths must stop at the same places. A last test
 * repeats this with the catalogue's own headers at 64 different offsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PelorinCore/Engine/CarveCandidateFinder.hpp"
#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/CarvedFileFixtures.hpp"

namespace {

namespace matcher = pelorin::CarveSignatureMatcher;
using carving::Bytes;
using carving::ByteWriter;
using pelorin::RescueFileCategory;

using rescuesupport::everyCategory;

// One sample and the verdict expected for it; expected is compared with the id of the catalogue
// entry that matched.
struct Case {
    std::string name;
    Bytes bytes;  // examined at `at`; the window ends with them
    std::int64_t at = 0;
    std::string expected;  // empty: no candidate
    // How far before the examined position the file begins: "ftyp" is examined at byte 4, behind
    // its box's 4-byte size, so its lead is 4.
    std::int64_t lead = 0;
    std::set<RescueFileCategory> enabled = everyCategory;
};

// Yields 20 bytes whatever size claims, so the box cases vary only the declared length and not the
// data present.
Bytes ftypBox(std::uint32_t size, std::string_view brand) {
    return ByteWriter().be32(size).text("ftyp").text(brand).fill(8, 0).bytes();
}

// Many rows come in pairs on either side of a limit. A bmp of 2+4+4+5 = 15 bytes is accepted and
// one of 14 is not; a declared ftyp box of 256 passes and 257 fails; gzip flags 0x1F pass and 0x20
// fails. A change to a limit in the matcher should show up as exactly one of such a pair failing.
std::vector<Case> cases() {
    auto withoutRaw = everyCategory;
    withoutRaw.erase(RescueFileCategory::rawPhoto);
    auto onlyArchives = std::set{RescueFileCategory::archive};
    // The rows with their own category set show that switching a category off removes its hits,
    // while a zip start is found when either archives or documents are enabled. In the ftyp row
    // examined at 2, only two bytes precede the tag, too few for the 4-byte box size, so there is
    // no candidate.
    return {
        {"bmp", ByteWriter().text("BM").fill(4, 9).fill(4, 0).fill(5, 9).bytes(), 0, "bmp"},
        {"bmp too short", ByteWriter().text("BM").fill(4, 9).fill(4, 0).fill(4, 9).bytes(), 0, ""},
        {"bz2", ByteWriter().text("BZh9").raw({0x31, 0x41, 0x59, 0x26, 0x53, 0x59}).fill(1, 0).bytes(), 0, "bz2"},
        {"bz2 level 0", ByteWriter().text("BZh0").raw({0x31, 0x41, 0x59, 0x26, 0x53, 0x59}).fill(1, 0).bytes(), 0, ""},
        {"blender", ByteWriter().text("BLENDER_v280").bytes(), 0, "blender"},
        {"riff webp", ByteWriter().text("RIFF").fill(4, 1).text("WEBP").bytes(), 0, "webp"},
        {"riff wave", ByteWriter().text("RIFF").fill(4, 1).text("WAVE").bytes(), 0, "wav"},
        {"riff other form", ByteWriter().text("RIFF").fill(4, 1).text("CDXA").bytes(), 0, ""},
        {"rar", ByteWriter().text("Rar!").raw({0x1A, 0x07, 0x01, 0x00}).bytes(), 0, "rar5"},
        {"mp4 brand", ftypBox(20, "isom"), 4, "mp4_isom", 4},
        {"heic brand", ftypBox(24, "mif1"), 4, "heic", 4},
        {"ftyp box of 15 bytes", ftypBox(15, "isom"), 4, ""},
        {"ftyp box of 257 bytes", ftypBox(257, "isom"), 4, ""},
        {"ftyp box of 256 bytes", ftypBox(256, "qt  "), 4, "mov_qt", 4},
        {"ftyp unknown brand", ftypBox(20, "abcd"), 4, ""},
        {"ftyp within the first four bytes", ByteWriter().be16(20).text("ftypisom").fill(8, 0).bytes(), 2, ""},
        {"flac", ByteWriter().text("fLaC").fill(4, 0).bytes(), 0, "flac"},
        {"jpeg", ByteWriter().raw({0xFF, 0xD8, 0xFF, 0xE1}).bytes(), 0, "jpeg"},
        {"jpeg with unusual first marker", ByteWriter().raw({0xFF, 0xD8, 0xFF, 0xD0}).bytes(), 0, ""},
        {"jpeg at the window's end", ByteWriter().raw({0xFF, 0xD8, 0xFF}).bytes(), 0, ""},
        {"gzip", ByteWriter().raw({0x1F, 0x8B, 0x08, 0x1F}).fill(7, 0).bytes(), 0, "gzip"},
        {"gzip with reserved flags", ByteWriter().raw({0x1F, 0x8B, 0x08, 0x20}).fill(7, 0).bytes(), 0, ""},
        {"pst", ByteWriter().text("!BDN").fill(4, 0).text("SM").fill(1, 0).bytes(), 0, "pst"},
        {"aiff", ByteWriter().text("FORM").fill(4, 1).text("AIFF").bytes(), 0, "aiff"},
        {"jpeg 2000", ByteWriter().raw({0, 0, 0, 0x0C}).text("jP  ").raw({0x0D, 0x0A, 0x87, 0x0A}).bytes(), 0, "jp2"},
        {"canon raw", ByteWriter().raw({'I', 'I', '*', 0, 0x10, 0, 0, 0}).text("CR").bytes(), 0, "cr2"},
        {"canon raw without raw photos", ByteWriter().raw({'I', 'I', '*', 0, 0x10, 0, 0, 0}).text("CR").bytes(), 0, "",
         0, withoutRaw},
        {"mp3 without raw photos", ByteWriter().text("ID3").fill(5, 0).bytes(), 0, "mp3_id3", 0, withoutRaw},
        {"tiff big-endian", ByteWriter().raw({'M', 'M', 0, '*'}).bytes(), 0, "tiff_be"},
        {"zip for archives", ByteWriter().raw({'P', 'K', 3, 4}).bytes(), 0, "zip_ooxml", 0, onlyArchives},
        {"zip for documents",
         ByteWriter().raw({'P', 'K', 3, 4}).bytes(),
         0,
         "zip_ooxml",
         0,
         {RescueFileCategory::document}},
        {"pdf for archives", ByteWriter().text("%PDF-1.7").bytes(), 0, "", 0, onlyArchives},
        {"nothing enabled", ByteWriter().text("%PDF-1.7").bytes(), 0, "", 0, {}},
    };
}

TEST(CarveSignatureMatcher, RecognisesEachFormatByItsLeadingBytes) {
    const auto& catalogue = pelorin::FileSignatureCatalog::allSignatures();
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // Built per row because the enabled categories differ between rows.
        const matcher::ActiveSignatures active(catalogue, c.enabled);
        const auto hit = matcher::match(c.bytes.data(), c.at, static_cast<std::int64_t>(c.bytes.size()), active);
        if (c.expected.empty()) {
            EXPECT_FALSE(hit.has_value());
            // Leaves before the checks below, which would read through an empty result.
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->spec->id, c.expected);
        EXPECT_EQ(hit->lead, c.lead);
    }
}

// Every position where a signature matches must be found by the skipping search, whichever path
// it takes, and both paths must agree on every candidate.
TEST(CarveCandidateFinder, NeverSkipsAMatchAndAgreesWithTheByteByByteSearch) {
    Bytes window(1 << 20);
    std::mt19937 random(7);
    for (auto& b : window) b = static_cast<std::uint8_t>(random());
    std::fill(window.begin() + 4096, window.begin() + 8192, 0);  // a zero run, with a JPEG 2000 start in it
    std::vector<Bytes> starts;
    for (const auto& c : cases()) {
        // Only samples that must match are scattered, since the rejected ones would give the
        // finder nothing it has to stop at.
        if (!c.expected.empty()) starts.push_back(c.bytes);
    }
    for (std::size_t k = 0; k < 400; ++k) {
        const Bytes& start = starts[k % starts.size()];
        // The modulus keeps the whole sample inside the window; samples may still overwrite each
        // other.
        const std::size_t at = random() % (window.size() - start.size());
        std::copy(start.begin(), start.end(), window.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const Bytes jp2 = ByteWriter().raw({0, 0, 0, 0x0C}).text("jP  ").raw({0x0D, 0x0A, 0x87, 0x0A}).bytes();
    // Written after the random placements so that none can damage it. It starts with three zero
    // bytes inside the zero run, so the finder has to stop at 6000 itself although the bytes
    // before it may look the same.
    std::copy(jp2.begin(), jp2.end(), window.begin() + 6000);
    const auto limit = static_cast<std::int64_t>(window.size());
    const std::int64_t step = limit - 37;  // the examined part ends inside the last vector's reach

    const matcher::ActiveSignatures active(pelorin::FileSignatureCatalog::allSignatures(), everyCategory);
    // The flag chooses the path: true for the vector search, false for the byte-by-byte one.
    const pelorin::CarveCandidateFinder vector(true);
    const pelorin::CarveCandidateFinder scalar(false);
    std::vector<std::int64_t> vectorHits;
    std::vector<std::int64_t> scalarHits;
    // The search resumes one byte after each stop, so candidates inside another sample are still
    // seen. A result of step or more means none are left, while limit tells the finder how far the
    // bytes reach.
    for (std::int64_t at = vector.next(window.data(), 0, step, limit); at < step;
         at = vector.next(window.data(), at + 1, step, limit)) {
        vectorHits.push_back(at);
    }
    for (std::int64_t at = scalar.next(window.data(), 0, step, limit); at < step;
         at = scalar.next(window.data(), at + 1, step, limit)) {
        scalarHits.push_back(at);
    }
    EXPECT_EQ(vectorHits, scalarHits);

    std::size_t matches = 0;
    // Asks the matcher at every position as the reference. The check goes one way only: a stop
    // without a match is allowed, a match without a stop is not.
    for (std::int64_t at = 0; at < step; ++at) {
        if (!matcher::match(window.data(), at, limit, active)) continue;
        ++matches;
        EXPECT_TRUE(std::binary_search(vectorHits.begin(), vectorHits.end(), at)) << "match at " << at << " skipped";
    }
    // Guards against a loop that passes because it met hardly any matches; the last check below,
    // at most 2096 stops in 1048576 bytes, rules out a finder that simply stops everywhere.
    EXPECT_GE(matches, 300U);  // a few placements overlap
    EXPECT_TRUE(std::binary_search(vectorHits.begin(), vectorHits.end(), 6000));
    // Random bytes are mostly skipped: far fewer candidates than bytes.
    EXPECT_LT(vectorHits.size(), window.size() / 500);
}

}  // namespace

namespace {

// Every header of the catalogue, at every offset from a 64-byte boundary, in random bytes: the
// finder stops at each, both paths alike, and at every place where a signature matches.
TEST(CarveCandidateFinder, StopsAtEveryCatalogueHeaderAtEveryOffsetOfItsVectors) {
    // Each header gets a slot of its own, so a row of 64 offsets takes 64 * 128 = 8192 bytes.
    constexpr std::size_t slot = 128;
    const auto& catalogue = pelorin::FileSignatureCatalog::allSignatures();
    Bytes window(catalogue.size() * 64 * slot + slot);
    std::mt19937 random(64);
    for (auto& b : window) b = static_cast<std::uint8_t>(random());
    std::vector<std::int64_t> placed;
    for (std::size_t row = 0; row < catalogue.size(); ++row) {
        const auto& header = catalogue[row].headerBytes;
        // Headers of at most 63 bytes placed at offset 63 end by byte 126 of their slot, so no
        // header can overwrite the next.
        ASSERT_LT(header.size() + 64, slot) << catalogue[row].id;
        for (std::size_t offset = 0; offset < 64; ++offset) {
            // Slots start at multiples of 64, so the added offset is the position within a 64-byte
            // block: row 1, offset 3 gives 67 * 128 + 3 = 8579, which is 134 * 64 + 3.
            const std::size_t at = (row * 64 + offset) * slot + offset;
            std::ranges::copy(header, window.begin() + static_cast<std::ptrdiff_t>(at));
            placed.push_back(static_cast<std::int64_t>(at));
        }
    }
    const auto limit = static_cast<std::int64_t>(window.size());
    // Unlike the test above, positions are examined right up to the window's end.
    const auto stops = [&](const pelorin::CarveCandidateFinder& finder) {
        std::vector<std::int64_t> found;
        for (std::int64_t at = finder.next(window.data(), 0, limit, limit); at < limit;
             at = finder.next(window.data(), at + 1, limit, limit)) {
            found.push_back(at);
        }
        return found;
    };
    const std::vector<std::int64_t> vectorStops = stops(pelorin::CarveCandidateFinder(true));
    EXPECT_EQ(vectorStops, stops(pelorin::CarveCandidateFinder(false)));
    // Binary search relies on the stops being in ascending order, which resuming at at + 1
    // ensures.
    const auto stopsAt = [&](std::int64_t at) { return std::ranges::binary_search(vectorStops, at); };
    for (std::size_t k = 0; k < placed.size(); ++k) {
        // Each catalogue row added 64 positions in order, so k / 64 gives back the signature and k
        // % 64 the offset.
        EXPECT_TRUE(stopsAt(placed[k])) << catalogue[k / 64].id << " at offset " << k % 64;
    }
    const matcher::ActiveSignatures active(catalogue, everyCategory);
    // Covers matches that arise by chance in the random bytes as well as the placed headers.
    for (std::int64_t at = 0; at < limit; ++at) {
        if (matcher::match(window.data(), at, limit, active)) {
            EXPECT_TRUE(stopsAt(at)) << "match at " << at;
        }
    }
}

}  // namespace
