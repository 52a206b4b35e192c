#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "PelorinCore/Engine/JPEGScanCheck.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "Support/TempDir.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

class JPEGScanCheck : public ::testing::Test {
protected:
    // A photo ImageMagick makes, with its extra arguments.
    Bytes photo(const std::string& size, std::vector<std::string> extra, int seed = 4) {
        std::vector<std::string> arguments{"-size", size, "-seed", std::to_string(seed), "plasma:fractal"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back((dir / "photo.jpg").string());
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::convertTool, arguments));
        const std::string text = testsupport::readFile(dir / "photo.jpg");
        return {text.begin(), text.end()};
    }

    // The same photo coded anew by jpegtran with `options`, its coefficients unchanged.
    Bytes transcoded(const Bytes& jpeg, std::vector<std::string> options) {
        testsupport::writeFile(dir / "before.jpg", std::string(jpeg.begin(), jpeg.end()));
        options.insert(options.end(), {"-outfile", (dir / "after.jpg").string(), (dir / "before.jpg").string()});
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::jpegtranTool, options));
        const std::string text = testsupport::readFile(dir / "after.jpg");
        return {text.begin(), text.end()};
    }

    // The same photo coded progressively by jpegtran with the scans `script` lists, in its syntax.
    Bytes scripted(const Bytes& jpeg, const std::string& script, std::vector<std::string> options = {}) {
        testsupport::writeFile(dir / "scans.txt", script);
        options.insert(options.begin(), {"-scans", (dir / "scans.txt").string()});
        return transcoded(jpeg, std::move(options));
    }

    // The same photo with its scans coded arithmetically instead of by Huffman codes.
    Bytes arithmetic(const Bytes& huffman) { return transcoded(huffman, {"-arithmetic"}); }

    // A photo with a restart marker after every row of MCUs, as ffmpeg writes it in slices.
    Bytes photoWithRestarts(int seed) {
        const Bytes picture = photo("1280x960", {"-quality", "95"}, seed);
        testsupport::writeFile(dir / "picture.jpg", std::string(picture.begin(), picture.end()));
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool,
                                             {"-v", "error", "-y", "-i", (dir / "picture.jpg").string(), "-c:v",
                                              "mjpeg", "-q:v", "2", "-slices", "4", "-threads", "4", "-pix_fmt",
                                              "yuvj420p", (dir / "restarts.jpg").string()}));
        const std::string text = testsupport::readFile(dir / "restarts.jpg");
        return {text.begin(), text.end()};
    }

    // Where the scan's data begin: after the SOS segment.
    static std::size_t scanData(const Bytes& jpeg) {
        for (std::size_t at = 2; at + 4 < jpeg.size();) {
            const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
            if (jpeg[at + 1] == 0xDA) return at + 2 + length;
            at += 2 + length;
        }
        ADD_FAILURE() << "no scan";
        return 0;
    }

    static bool holdsTogether(const Bytes& jpeg) { return pelorin::JPEGScanCheck::holdsTogether(jpeg); }

    testsupport::TempDir dir{"jpeg-scan-check"};
};

TEST_F(JPEGScanCheck, PhotosOfEveryCommonLayoutHoldTogether) {
    struct Case {
        std::string name;
        std::string size;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"4:2:0", "1600x1200", {"-quality", "92", "-sampling-factor", "2x2"}},
        {"4:2:2", "333x211", {"-quality", "80", "-sampling-factor", "2x1"}},
        {"4:4:4", "320x240", {"-quality", "95", "-sampling-factor", "1x1"}},
        {"grey", "250x170", {"-colorspace", "Gray", "-quality", "85"}},
        {"progressive", "640x480", {"-interlace", "Plane", "-quality", "85"}},
        {"progressive grey", "333x211", {"-interlace", "Plane", "-colorspace", "Gray", "-quality", "90"}},
        // Grain at the highest quality: refinement codes that pass dozens of coefficients set.
        {"progressive, grainy, quality 100", "320x240",
         {"-attenuate", "3", "+noise", "Gaussian", "-quality", "100", "-interlace", "Plane"}},
        {"one MCU", "8x8", {"-quality", "85"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes huffman = photo(c.size, c.extra);
        EXPECT_TRUE(holdsTogether(huffman));
        // Coded arithmetically, the check leaves the photo to a decoder.
        EXPECT_TRUE(holdsTogether(arithmetic(huffman)));
    }
}

TEST_F(JPEGScanCheck, ProgressiveBandsHoldTogetherThroughRunsOfEmptyBlocksAndRestarts) {
    // At low quality most blocks of a band are empty, whole runs of them sent as one code; at the
    // highest quality with grain, bands are filled to their last coefficient with no end of block.
    const Bytes sparse = photo("1600x1200", {"-quality", "30", "-sampling-factor", "2x2", "-interlace", "Plane"});
    const Bytes dense = photo("480x360", {"-attenuate", "3", "+noise", "Gaussian", "-quality", "100",
                                          "-sampling-factor", "1x1", "-interlace", "Plane"});
    for (const Bytes* whole : {&sparse, &dense}) {
        EXPECT_TRUE(holdsTogether(*whole));
        // A restart marker after every row of MCUs cuts the runs, and every band's blocks, short.
        const Bytes restarts = transcoded(*whole, {"-progressive", "-restart", "1"});
        ASSERT_GT(restarts.size(), whole->size());
        EXPECT_TRUE(holdsTogether(restarts));
    }
}

TEST_F(JPEGScanCheck, DataThatAreNotTheScansOwnDoNot) {
    const Bytes whole = photo("1600x1200", {"-quality", "90"});
    const std::size_t data = scanData(whole);
    ASSERT_GT(whole.size(), data + 100'000);
    std::mt19937 random(17);
    const auto withRandom = [&](std::size_t at, std::size_t count) {
        Bytes damaged = whole;
        for (std::size_t i = 0; i < count; ++i) damaged[at + i] = static_cast<std::uint8_t>(random());
        return damaged;
    };
    Bytes withoutTables = whole;
    for (std::size_t at = 2; at < data;) {
        const std::size_t length = static_cast<std::size_t>(withoutTables[at + 2] << 8 | withoutTables[at + 3]);
        if (withoutTables[at + 1] == 0xC4) withoutTables[at + 1] = 0xFE;  // Huffman tables turned into comments
        at += 2 + length;
    }
    Bytes endless = whole;
    endless.resize(whole.size() - 2);  // no EOI
    // 255 codes of one bit each: far more than the code space holds.
    Bytes overfullTable{0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x12, 0x00, 255};
    overfullTable.resize(overfullTable.size() + 15 + 255, 0);
    overfullTable.insert(overfullTable.end(), whole.begin() + 2, whole.end());

    struct Case {
        std::string name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"random data right after the scan header", withRandom(data, 4096)},
        {"random data deep inside the scan", withRandom(data + 80'000, 4096)},
        {"no Huffman tables", withoutTables},
        {"no end", endless},
        {"a Huffman table with more codes than fit", overfullTable},
        {"a frame header only", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(data))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(holdsTogether(c.bytes));
    }
}

// The start of a picture written byte by byte: its marker and a table of quantisers all 1.
Bytes startWithQuantTable() {
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    jpeg.insert(jpeg.end(), 64, 1);
    return jpeg;
}

// A grey 32 × 16 picture of mid-grey with a restart marker after every two of its eight blocks,
// written byte by byte (no tool here writes restart markers): one-code tables make each block the
// two bits "0" (no DC change) and "0" (end of block), each interval one byte padded with ones.
Bytes greyWithRestarts(const std::vector<std::uint8_t>& restarts, std::size_t intervalBytes = 1) {
    Bytes jpeg = startWithQuantTable();
    const Bytes frame{0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x20, 0x01, 0x01, 0x11, 0x00};
    const Bytes tables{0xFF, 0xC4, 0x00, 0x26, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
                       0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    const Bytes interval{0xFF, 0xDD, 0x00, 0x04, 0x00, 0x02};
    const Bytes scan{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    for (const Bytes* part : {&frame, &tables, &interval, &scan}) jpeg.insert(jpeg.end(), part->begin(), part->end());
    jpeg.insert(jpeg.end(), intervalBytes, 0x0F);
    for (const std::uint8_t marker : restarts) {
        jpeg.insert(jpeg.end(), {0xFF, marker, 0x0F});
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

TEST_F(JPEGScanCheck, RestartMarkersComeInTurnAndAsOftenAsTheFrameCallsForThem) {
    const Bytes sound = greyWithRestarts({0xD0, 0xD1, 0xD2});
    testsupport::writeFile(dir / "grey.jpg", std::string(sound.begin(), sound.end()));
    ASSERT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool,
                                         {"-v", "error", "-i", (dir / "grey.jpg").string(), "-f", "null", "-"}));
    EXPECT_TRUE(holdsTogether(sound));

    struct Case {
        std::string name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"out of turn", greyWithRestarts({0xD0, 0xD2, 0xD1})},
        {"one missing", greyWithRestarts({0xD0, 0xD1})},
        {"one too many", greyWithRestarts({0xD0, 0xD1, 0xD2, 0xD3})},
        {"an interval with a byte to spare", greyWithRestarts({0xD0, 0xD1, 0xD2}, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(holdsTogether(c.bytes));
    }
}

// A grey 8 × 8 picture of `precision` bits a sample, written byte by byte, whose one AC
// coefficient takes eleven bits: more than eight bits a sample allow, fewer than twelve do. Its DC
// table holds the one code "0" (no change); its AC table "0" (end of block) and "10" (the
// coefficient). A progressive picture sends the DC and the AC in scans of their own.
Bytes greyWithOneLargeCoefficient(std::uint8_t precision, bool progressive) {
    Bytes jpeg = startWithQuantTable();
    const std::uint8_t process = progressive ? 0xC2 : 0xC1;
    const Bytes frame{0xFF, process, 0x00, 0x0B, precision, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00};
    const Bytes tables{0xFF, 0xC4, 0x00, 0x27, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
                       0x10, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x0B};
    for (const Bytes* part : {&frame, &tables}) jpeg.insert(jpeg.end(), part->begin(), part->end());
    if (progressive) {
        // "0" and padding; then "10", eleven bits, "0" and padding.
        jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x7F});
        jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00, 0xBF, 0xFB});
    } else {
        // "0", "10", eleven bits, "0" and padding.
        jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x5F, 0xFD});
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

TEST_F(JPEGScanCheck, ACoefficientIsNoLargerThanThePrecisionAllows) {
    struct Case {
        std::string name;
        bool progressive;
    };
    for (const Case& c : {Case{"sequential", false}, Case{"progressive", true}}) {
        SCOPED_TRACE(c.name);
        const Bytes twelveBits = greyWithOneLargeCoefficient(12, c.progressive);
        testsupport::writeFile(dir / "twelve.jpg", std::string(twelveBits.begin(), twelveBits.end()));
        ASSERT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool,
                                             {"-v", "error", "-i", (dir / "twelve.jpg").string(), "-f", "null", "-"}));
        EXPECT_TRUE(holdsTogether(twelveBits));
        EXPECT_FALSE(holdsTogether(greyWithOneLargeCoefficient(8, c.progressive)));
    }
}

// A grey 8 × 8 progressive picture, written byte by byte: its DC scan, the first scan of
// coefficient 1, which leaves it zero, then a refinement of it made of one code, `symbol` (a run of zeros and a coefficient of one bit),
// followed by its sign bit. Each table holds that one code, the bit 0; with `longCode` the AC
// table holds a code of eleven bits too.
Bytes greyRefinedOnce(std::uint8_t symbol, bool longCode = false) {
    Bytes jpeg = startWithQuantTable();
    const Bytes frame{0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00};
    const Bytes tables = [&] {
        Bytes both{0xFF, 0xC4, 0x00, 0x26, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
                   0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, symbol};
        if (longCode) {
            both[3] = 0x27;     // the segment's length
            both[22 + 11] = 1;  // one code of eleven bits
            both.push_back(0x01);
        }
        return both;
    }();
    // AC table 1 holds one code, the bit 0, for an end of block.
    const Bytes endOfBlockTable{0xFF, 0xC4, 0x00, 0x14, 0x11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    const Bytes dcScan{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x7F};  // "0", padding
    // The band's first scan, down to bit 1: the block has no coefficient there yet.
    const Bytes firstScan{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x7F};  // end of block
    const Bytes refinement{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x01, 0x10, 0x3F};  // "0" and sign "0"
    for (const Bytes* part : {&frame, &tables, &endOfBlockTable, &dcScan, &firstScan, &refinement}) {
        jpeg.insert(jpeg.end(), part->begin(), part->end());
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

TEST_F(JPEGScanCheck, ARefinementPlacesItsCoefficientsInsideItsBand) {
    const Bytes sound = greyRefinedOnce(0x01);  // no zeros before the new coefficient
    testsupport::writeFile(dir / "refined.jpg", std::string(sound.begin(), sound.end()));
    ASSERT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool,
                                         {"-v", "error", "-i", (dir / "refined.jpg").string(), "-f", "null", "-"}));
    EXPECT_TRUE(holdsTogether(sound));
    // One zero to step over first, where the band has no coefficient left for the new one.
    EXPECT_FALSE(holdsTogether(greyRefinedOnce(0x11)));
    // A coefficient of two bits, which a refinement cannot add, with or without longer codes in
    // the table.
    EXPECT_FALSE(holdsTogether(greyRefinedOnce(0x02)));
    EXPECT_FALSE(holdsTogether(greyRefinedOnce(0x02, true)));
    EXPECT_TRUE(holdsTogether(greyRefinedOnce(0x01, true)));
}

TEST_F(JPEGScanCheck, ProgressiveScansOfEveryScriptAndLayoutHoldTogether) {
    // Bands split at odd places and sent in another order for each component, approximations
    // several bits deep, DC scans of one component each.
    const std::string scripts[] = {
        "0,1,2: 0-0, 0, 0; 0: 1-1, 0, 0; 0: 2-63, 0, 0; 2: 1-63, 0, 0; 1: 63-63, 0, 0; 1: 1-62, 0, 0;",
        "0,1,2: 0-0, 0, 3; 0,1,2: 0-0, 3, 2; 0,1,2: 0-0, 2, 1; 0,1,2: 0-0, 1, 0; 0: 1-63, 0, 4; 0: 1-63, 4, 3;"
        "0: 1-63, 3, 2; 0: 1-63, 2, 1; 0: 1-63, 1, 0; 1: 1-63, 0, 2; 1: 1-63, 2, 1; 1: 1-63, 1, 0;"
        "2: 1-63, 0, 1; 2: 1-63, 1, 0;",
        "0: 0-0, 0, 1; 1: 0-0, 0, 1; 2: 0-0, 0, 1; 2: 1-10, 0, 0; 2: 11-63, 0, 0; 1: 32-63, 0, 0;"
        "1: 1-31, 0, 0; 0: 6-63, 0, 1; 0: 1-5, 0, 1; 0: 0-0, 1, 0; 1: 0-0, 1, 0; 2: 0-0, 1, 0; 0: 1-63, 1, 0;",
    };
    struct Layout {
        std::string size;
        std::string sampling;
        std::string quality;
    };
    // Sizes that are no multiple of the MCU, and samplings other than the common ones; at low
    // quality the runs of empty blocks are long, with grain at the highest there are none.
    const Layout layouts[] = {
        {"1x1", "2x2", "75"},     {"7x9", "2x1,1x2,1x1", "75"}, {"17x600", "1x2", "20"},
        {"600x17", "4x1", "20"},  {"100x75", "1x4,1x1,1x1", "100"}, {"250x3", "2x2", "5"},
    };
    for (const auto& layout : layouts) {
        const Bytes picture = photo(layout.size, {"-attenuate", "2", "+noise", "Gaussian", "-quality", layout.quality,
                                                  "-sampling-factor", layout.sampling});
        for (const auto& script : scripts) {
            // Restart intervals of one MCU and of odd lengths cut the runs short at every place.
            for (const char* restart : {"0", "1B", "3B", "1"}) {
                SCOPED_TRACE(layout.size + " " + layout.sampling + " restart " + restart + ": " + script);
                EXPECT_TRUE(holdsTogether(scripted(picture, script, {"-restart", restart})));
            }
        }
    }
}

// The begin and end of every scan, its header to the marker after its data.
std::vector<std::pair<std::size_t, std::size_t>> scansOf(const Bytes& jpeg) {
    std::vector<std::pair<std::size_t, std::size_t>> scans;
    for (std::size_t at = 2; at + 4 < jpeg.size();) {
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] != 0xDA) {
            at += 2 + length;
            continue;
        }
        std::size_t end = at + 2 + length;
        while (jpeg[end] != 0xFF || jpeg[end + 1] == 0x00 || (jpeg[end + 1] >= 0xD0 && jpeg[end + 1] <= 0xD7)) ++end;
        scans.emplace_back(at, end);
        at = end;
    }
    return scans;
}

Bytes withoutScan(const Bytes& jpeg, std::size_t scan) {
    const auto [begin, end] = scansOf(jpeg).at(scan);
    Bytes left(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(begin));
    left.insert(left.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
    return left;
}

Bytes withScansSwapped(const Bytes& jpeg, std::size_t scan) {
    const auto scans = scansOf(jpeg);
    Bytes swapped = jpeg;
    std::rotate(swapped.begin() + static_cast<std::ptrdiff_t>(scans.at(scan).first),
                swapped.begin() + static_cast<std::ptrdiff_t>(scans.at(scan + 1).first),
                swapped.begin() + static_cast<std::ptrdiff_t>(scans.at(scan + 1).second));
    return swapped;
}

TEST_F(JPEGScanCheck, ScansHoldTogetherOnlyInTheirProgression) {
    // 0: DC to bit 2; 1: DC to bit 1; 2, 3: two bands to bit 2; 4: both refined to bit 1; 5: to
    // bit 0; 6: DC to bit 0.
    const Bytes sound = scripted(photo("120x90", {"-colorspace", "Gray", "-quality", "90"}),
                                 "0: 0-0, 0, 2; 0: 0-0, 2, 1; 0: 1-5, 0, 2; 0: 6-63, 0, 2; 0: 1-63, 2, 1;"
                                 "0: 1-63, 1, 0; 0: 0-0, 1, 0;");
    ASSERT_EQ(scansOf(sound).size(), 7u);
    EXPECT_TRUE(holdsTogether(sound));
    // A photo missing its last refinements is coarser, but each scan still refines what came before.
    EXPECT_TRUE(holdsTogether(withoutScan(sound, 6)));
    EXPECT_TRUE(holdsTogether(withoutScan(withoutScan(sound, 6), 5)));

    struct Case {
        std::string name;
        Bytes jpeg;
    };
    Bytes lowBitSkipped = sound;
    lowBitSkipped[scansOf(sound)[4].first + 9] = 0x20;  // refines from bit 2 straight to bit 0
    // A DC refinement reads a bit a block whatever came before: its order alone tells.
    const Case cases[] = {
        {"a DC refinement with no first DC scan", withoutScan(sound, 0)},
        {"a DC refinement of a bit already sent", withoutScan(sound, 1)},
        {"a refinement of a band never sent", withoutScan(sound, 2)},
        {"a refinement before the first scan of its band", withScansSwapped(sound, 3)},
        {"refinements swapped", withScansSwapped(sound, 4)},
        {"a refinement of two bits", withoutScan(lowBitSkipped, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(holdsTogether(c.jpeg));
    }
}

bool isRestart(const Bytes& bytes, std::size_t at) {
    return bytes[at] == 0xFF && bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7;
}

std::size_t restartsIn(const Bytes& bytes, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t at = from; at + 1 < to; ++at) count += isRestart(bytes, at) ? 1 : 0;
    return count;
}

// The cluster at `at` of a photo overwritten by the same cluster of another, as on a card whose
// photo was deleted and its clusters reused.
Bytes withCluster(const Bytes& photo, const Bytes& other, std::size_t at, std::size_t length) {
    Bytes mixed = photo;
    std::copy_n(other.begin() + static_cast<std::ptrdiff_t>(at), length, mixed.begin() + static_cast<std::ptrdiff_t>(at));
    return mixed;
}

constexpr std::size_t foreignCluster = 64 * 1024;

TEST_F(JPEGScanCheck, AForeignClusterAnywhereInTheScanBreaksThePhoto) {
    const Bytes baseline = photo("1280x960", {"-quality", "95"});
    const Bytes otherBaseline = photo("1280x960", {"-quality", "95"}, 9);
    const Bytes progressive = photo("1280x960", {"-quality", "95", "-interlace", "Plane"});
    const Bytes otherProgressive = photo("1280x960", {"-quality", "95", "-interlace", "Plane"}, 9);
    const Bytes restarts = photoWithRestarts(4);
    const Bytes otherRestarts = photoWithRestarts(9);
    const Bytes coded = arithmetic(baseline);
    const Bytes otherCoded = arithmetic(otherBaseline);
    for (const Bytes* whole : {&baseline, &progressive, &restarts, &coded}) {
        ASSERT_TRUE(holdsTogether(*whole)) << "the photos themselves hold together";
        ASSERT_GT(whole->size(), 4 * foreignCluster);
    }
    ASSERT_TRUE(holdsTogether(otherRestarts));

    // With restart markers the worst case: a cluster that starts right after a marker and holds as
    // many markers as the one it replaces, all renumbered in turn, so only the intervals' own codes
    // can tell.
    std::optional<Bytes> restartsMixed;
    for (std::size_t at = 2 * foreignCluster; at < restarts.size() - 2 * foreignCluster && !restartsMixed; ++at) {
        if (!isRestart(restarts, at - 2)) continue;
        const std::size_t end = at + foreignCluster;
        if (restartsIn(restarts, at, end) != restartsIn(otherRestarts, at, end) || otherRestarts[end - 1] == 0xFF ||
            restarts[end - 1] == 0xFF || restarts[end] == 0x00) {
            continue;
        }
        Bytes mixed = withCluster(restarts, otherRestarts, at, foreignCluster);
        std::uint8_t next = 0xD0;
        for (std::size_t i = scanData(mixed); i + 1 < mixed.size(); ++i) {
            if (isRestart(mixed, i)) mixed[i + 1] = std::exchange(next, next == 0xD7 ? 0xD0 : next + 1);
        }
        restartsMixed = mixed;
    }
    ASSERT_TRUE(restartsMixed) << "no cluster of the other photo lines up";

    const std::size_t middle = baseline.size() / 2 / 4096 * 4096;
    struct Case {
        std::string name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"baseline", withCluster(baseline, otherBaseline, middle, foreignCluster)},
        {"progressive", withCluster(progressive, otherProgressive, progressive.size() / 2 / 4096 * 4096, foreignCluster)},
        {"restart markers", *restartsMixed},
        {"arithmetic coding", withCluster(coded, otherCoded, coded.size() / 2 / 4096 * 4096, foreignCluster)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(holdsTogether(c.bytes));
    }
}

TEST_F(JPEGScanCheck, TheLastRestartIntervalIsReadToo) {
    Bytes damaged = photoWithRestarts(4);
    ASSERT_TRUE(holdsTogether(damaged));
    std::size_t lastRestart = damaged.size() - 2;
    while (!isRestart(damaged, lastRestart)) --lastRestart;
    ASSERT_GT(damaged.size() - lastRestart, 1000u);
    // Bytes in the middle of the last interval turned around: codes of the same table, other blocks.
    auto middle = damaged.begin() + static_cast<std::ptrdiff_t>((lastRestart + damaged.size()) / 2);
    while (std::count(middle, middle + 64, 0xFF) != 0) ++middle;
    ASSERT_LT(middle + 64, damaged.end() - 2);
    std::reverse(middle, middle + 64);
    EXPECT_FALSE(holdsTogether(damaged));
}

}  // namespace
