// The remembered CRC-32 of stretches of a source agrees with one computed over the same bytes, for
// stretches in any order, aligned or not, inside, across and past what earlier ones covered, and
// says nothing where the bytes cannot all be read.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarveChecksumMemo.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CarveChecksumMemo, EveryStretchHasTheCRCOfItsBytes) {
    constexpr std::size_t size = 1'200'000;
    Bytes source(size);
    std::mt19937 random(5);
    for (auto& byte : source) byte = static_cast<std::uint8_t>(random());
    // Reads past `readable` come up short, as over a bad block.
    std::size_t readable = size;
    std::int64_t delivered = 0;
    const pelorin::CarveChecksumMemo::View view = [&](std::uint64_t offset, std::int64_t count) {
        const std::size_t end = std::min<std::size_t>(readable, offset + static_cast<std::size_t>(count));
        if (offset >= end) return std::span<const std::uint8_t>{};
        delivered += static_cast<std::int64_t>(end - offset);
        return std::span<const std::uint8_t>(source.data() + offset, end - offset);
    };
    const auto expected = [&](std::uint64_t offset, std::int64_t count) {
        return pelorin::FormatChecksums::crc32(std::span(source).subspan(offset, static_cast<std::size_t>(count)));
    };

    struct Case {
        const char* what;
        std::uint64_t offset;
        std::int64_t count;
    };
    const Case cases[] = {
        {"short, inside one block", 10, 100},
        {"long, unaligned at both ends", 4097, 300'001},
        {"inside the first", 70'000, 200'000},
        {"reaching past the first", 200'003, 700'000},
        {"starting where the run ends", 900'000, 100'000},
        {"before the run", 5, 500'000},
        {"far past the run", 1'100'000, 99'999},
        {"aligned at both ends", 8192, 4096 * 40},
        {"to the source's end", 1'000'000, 200'000},
    };
    pelorin::CarveChecksumMemo memo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(memo.crc32(c.offset, c.count, view), expected(c.offset, c.count));
    }
    // The same stretches again cost only their unaligned ends.
    pelorin::CarveChecksumMemo again;
    delivered = 0;
    for (int round = 0; round < 8; ++round) EXPECT_EQ(again.crc32(4097, 1'000'000, view), expected(4097, 1'000'000));
    EXPECT_LT(delivered, 1'100'000);

    readable = 600'000;
    pelorin::CarveChecksumMemo cut;
    EXPECT_EQ(cut.crc32(100, 500'000, view), expected(100, 500'000));
    EXPECT_EQ(cut.crc32(100, 700'000, view), std::nullopt);
    EXPECT_EQ(cut.crc32(200, 650'000, view), std::nullopt);
    EXPECT_EQ(cut.crc32(590'000, 20'000, view), std::nullopt);
}

}  // namespace
