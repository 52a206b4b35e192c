// What a search for the next file leaves for the sweep that goes through the same bytes after it:
// from any position of the stretch it went through, the next place the candidate finder may stop,
// exactly where the finder itself stops, wherever the search's pieces begin and end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "PelorinCore/Engine/CarveCandidateFinder.hpp"
#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"
#include "PelorinCore/Engine/CarveSourceReads.hpp"
#include "PelorinCore/Engine/CarvedFooterSearch.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "Support/CarvedFileFixtures.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;

// Random bytes with the leading bytes of a signature every dozen bytes or so, so that the search's
// pieces begin and end right beside candidates, and the stretch runs full before the end.
Bytes crowdedWithCandidates(std::size_t size) {
    std::mt19937 random(1812);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const auto starts = pelorin::CarveSignatureMatcher::leadingBytes();
    for (std::size_t at = 0; at + 3 < size; at += 1 + random() % 24) {
        const auto& start = starts[random() % starts.size()];
        bytes[at] = start.first;
        bytes[at + 1] = start.second;
        if (start.third) bytes[at + 2] = *start.third;
    }
    return bytes;
}

struct Stops {
    std::vector<std::int64_t> positions;
    std::size_t leaps = 0;  // of the stretch, past positions the finder did not look at again
};

// Where the finder stops in [from, to), going on past each stop, once on its own and once as the
// sweep does: leaping first to where the stretch leads.
Stops finderStops(const Bytes& bytes, std::int64_t from, std::int64_t to,
                  const pelorin::CarveSearchedStretch* stretch = nullptr) {
    const auto& finder = pelorin::CarveCandidateFinder::shared();
    Stops stops;
    for (std::int64_t at = from; at < to; ++at) {
        if (stretch != nullptr) {
            const auto leap = static_cast<std::int64_t>(stretch->nextCandidate(static_cast<std::uint64_t>(at)));
            if (leap > at) ++stops.leaps;
            at = std::min(leap, to);
        }
        at = finder.next(bytes.data(), at, to, std::ssize(bytes));
        if (at < to) stops.positions.push_back(at);
    }
    return stops;
}

TEST(CarveSearchedStretch, LeadsTheSweepToWhereTheFinderStopsInTheBytesASearchWentThrough) {
    constexpr std::int64_t size = 1'200'000;
    const Bytes bytes = crowdedWithCandidates(size);
    testsupport::TempDir dir("searched-stretch");
    const auto path = carving::RawImage(size).place(0, bytes).write(dir / "medium.img");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const pelorin::CarveSourceReads reads(fd, 0);

    struct Case {
        std::string name;
        std::int64_t from;
        std::int64_t end;
        std::optional<std::int64_t> fileAt;  // the search takes the first file from here on
        std::optional<std::int64_t> unreadableAt = std::nullopt;  // a block of 4 KiB
    };
    const std::vector<Case> cases{
        {"no file, to the source's end", 3, size, std::nullopt},
        {"no file, to the source's end, the pieces elsewhere", 4097, size, std::nullopt},
        {"no file, within the source", 1001, 300'001, std::nullopt},
        {"no file, within the source, the pieces elsewhere", 77'777, 500'000, std::nullopt},
        {"a file early", 70, size, 20'000},
        {"a file after several pieces", 5, size, 400'000},
        {"a file past where the stretch ran full", 12, size, 1'000'000},
        {"no file, a block that cannot be read", 3, size, std::nullopt, 409'600},
        {"a file behind a block that cannot be read", 5, size, 700'000, 409'600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pelorin::SimulatedRawMedium medium;
        pelorin::ScopedRawReadSeam seam(medium);
        if (c.unreadableAt) medium.failReads(static_cast<std::uint64_t>(*c.unreadableAt), 4096);
        pelorin::CarvedFooterSearch footers(reads);
        const auto takes = [&](const auto&, std::uint64_t offset) {
            return c.fileAt && offset >= static_cast<std::uint64_t>(*c.fileAt);
        };
        const auto found =
            footers.nextFileHeader(static_cast<std::uint64_t>(c.from), static_cast<std::uint64_t>(c.end), takes);
        EXPECT_EQ(found.has_value(), c.fileAt.has_value());
        const Stops alone = finderStops(bytes, c.from, c.end);
        const Stops led = finderStops(bytes, c.from, c.end, &footers.searched());
        EXPECT_EQ(led.positions, alone.positions);
        // Behind a block that cannot be read the stretch begins anew, leading the way through less.
        if (c.unreadableAt) continue;
        // The stretch led the way through most of the bytes before the file found, or before it ran full.
        const auto before = static_cast<std::size_t>(
            std::ranges::count_if(alone.positions, [&](std::int64_t at) { return at < c.fileAt.value_or(c.end); }));
        EXPECT_GT(led.leaps, std::min<std::size_t>(before, 60'000) * 3 / 4);
    }
    ::close(fd);
}

}  // namespace
