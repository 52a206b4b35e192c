// The search for cleared space in a cut file's data: the first run of 4 KiB of zero bytes, wherever
// it lies against the pieces the search reads, in data with zero bytes here and there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "PelorinCore/Engine/CarveSourceReads.hpp"
#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "Support/CarvedFileFixtures.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;

constexpr std::size_t piece = 262'144;
constexpr std::size_t cluster = 4096;

// Bytes of which about one in sixteen is zero, in runs of one to three.
Bytes sparseZeros(std::size_t size) {
    std::mt19937 random(1218);
    Bytes bytes(size);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = random() % 16 == 0 ? 0 : static_cast<std::uint8_t>(1 + random() % 255);
    }
    return bytes;
}

std::optional<std::int64_t> searched(const Bytes& bytes, std::uint64_t from) {
    testsupport::TempDir dir("zero-fill");
    const auto path = carving::RawImage(bytes.size()).place(0, bytes).write(dir / "medium.img");
    const int fd = ::open(path.c_str(), O_RDONLY);
    const pelorin::CarveSourceReads reads(fd, 0);
    const auto found =
        pelorin::CarvedFormatWalks::findZeroFill(reads, from, static_cast<std::int64_t>(bytes.size() - from));
    ::close(fd);
    return found;
}

TEST(CarvedZeroFill, FindsTheFirstRunOfAClusterOfZerosWhereverItLies) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::size_t, std::size_t>> runs;  // offset and length of zeros put in
        std::optional<std::int64_t> expected;
    };
    const std::size_t size = 3 * piece;
    const std::vector<Case> cases{
        {"none", {}, std::nullopt},
        {"one byte short", {{10'000, cluster - 1}, {piece - 100, cluster - 1}}, std::nullopt},
        {"exactly a cluster", {{10'001, cluster}}, 10'001},
        {"at the start", {{0, cluster}}, 0},
        {"across a piece boundary", {{piece - 1000, cluster}}, piece - 1000},
        {"right behind a boundary", {{piece, cluster}}, piece},
        {"a short run before a long one", {{5000, 100}, {5200, 2 * cluster}}, 5200},
        {"a short run right before a long one", {{5000, cluster - 1}, {5000 + cluster, cluster}}, 5000 + cluster},
        {"at the end", {{size - cluster, cluster}}, size - cluster},
        {"cut by the end", {{size - cluster + 1, cluster - 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = sparseZeros(size);
        for (const auto& [at, length] : c.runs) {
            // Set off by bytes that are not zero, so that the sparse zeros do not lengthen the run.
            if (at > 0) bytes[at - 1] = 1;
            if (at + length < size) bytes[at + length] = 1;
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), length, 0);
        }
        EXPECT_EQ(searched(bytes, 0), c.expected);
        if (c.expected && *c.expected >= 3) {
            EXPECT_EQ(searched(bytes, 3), *c.expected - 3) << "counted from where the search begins";
        }
    }
}

}  // namespace
