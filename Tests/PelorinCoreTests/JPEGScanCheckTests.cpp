#include <gtest/gtest.h>

#include <random>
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
    Bytes photo(const std::string& size, std::vector<std::string> extra) {
        std::vector<std::string> arguments{"-size", size, "-seed", "4", "plasma:fractal"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back((dir / "photo.jpg").string());
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::convertTool, arguments));
        const std::string text = testsupport::readFile(dir / "photo.jpg");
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
        {"4:2:0, more MCUs than are decoded", "1600x1200", {"-quality", "92", "-sampling-factor", "2x2"}},
        {"4:2:2", "333x211", {"-quality", "80", "-sampling-factor", "2x1"}},
        {"4:4:4", "320x240", {"-quality", "95", "-sampling-factor", "1x1"}},
        {"grey", "250x170", {"-colorspace", "Gray", "-quality", "85"}},
        {"progressive, decoded whole", "640x480", {"-interlace", "Plane", "-quality", "85"}},
        {"one MCU", "8x8", {"-quality", "85"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(holdsTogether(photo(c.size, c.extra)));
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

    struct Case {
        std::string name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"random data right after the scan header", withRandom(data, 4096)},
        {"random data deep inside the scan", withRandom(data + 80'000, 4096)},
        {"no Huffman tables", withoutTables},
        {"no end", endless},
        {"a frame header only", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(data))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(holdsTogether(c.bytes));
    }
}

}  // namespace
