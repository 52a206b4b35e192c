// Raw surface scans of image files and of simulated media: window and grid clamps, the visiting
// orders, timed reads landing in their tiers, read errors, the problematic cap and cancellation.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/SurfaceScanGeometry.hpp"
#include "DrevonCoreTests/Support/SurfaceTestMedium.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

using surfacetest::SurfaceTestMedium;
// Sizes are in binary megabytes, so the 4 MiB cells and chunks below divide evenly into 4096-byte
// blocks.
constexpr std::uint64_t MiB = 1024 * 1024;
using Tier = SurfaceLatencyTier;

// Gives each test a 64 MiB image whose reads go through a simulated medium. Scanner and medium
// share one manual clock, so a delay set on the medium is the latency the scan measures, and time
// stands still when none is set. Member order matters: the medium takes the clock and the seam
// takes the medium, so each is built before, and destroyed after, the one that refers to it.
class RawScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = dir_ / "disk.img";
        surfacetest::makeImage(image_, 64 * MiB);
        fd_ = ::open(image_.c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { ::close(fd_); }

    // The total is the size the scan is told, which may exceed the image: after simulateSize the
    // medium plays a source of that size, while without it the reads run past the end.
    SurfaceScanSummary scan(SurfaceScanMode mode, int cells, std::uint64_t total = 64 * MiB,
                            std::int64_t blockSize = 0, const SurfaceLatencyScanner::Flag& cancel = {},
                            const SurfaceLatencyScanner::ProgressHandler& progress = {}) {
        return SurfaceLatencyScanner(clock_).scanOpenFileDescriptor(fd_, total, blockSize, image_.string(), "Disk",
                                                                   mode, cells, 0, 100, {}, cancel, progress);
    }

    testsupport::TempDir dir_;
    std::filesystem::path image_;
    int fd_ = -1;
    host::ManualClock clock_;
    SurfaceTestMedium medium_{clock_};
    pelorin::ScopedRawReadSeam seam_{medium_};
};

TEST(SurfaceScanGeometryTest, ClampsGridWindowAndBlockSize) {
    struct Case {
        int cells;
        double start, end;
        std::int64_t block;
        std::size_t wantCells;
        double wantStart, wantEnd;
        std::uint64_t wantBlock;
    };
    // In the second row a start of 120 is held at 99 and an end of 10 is raised to 100, so the
    // window keeps at least one percent; the fourth row widens 10 to 10.5 into 10 to 11 for the
    // same reason. Cell counts are held between 16 and 512. A block size of 0 becomes 4096, and
    // 100 is raised to 512.
    const Case cases[] = {
        {0, 0, 100, 0, 16, 0, 100, 4096},     {8, 120, 10, 100, 16, 99, 100, 512},
        {4096, -5, 50, 4096, 512, 0, 50, 4096}, {256, 10, 10.5, 512, 256, 10, 11, 512},
    };
    for (const auto& c : cases) {
        const auto g = SurfaceScanGeometry::plan(64 * MiB, c.block, SurfaceScanMode::quickZones, c.cells, c.start, c.end);
        EXPECT_EQ(g.cells, c.wantCells) << c.cells;
        EXPECT_EQ(g.startPercent, c.wantStart) << c.start;
        EXPECT_EQ(g.endPercent, c.wantEnd) << c.end;
        EXPECT_EQ(g.block, c.wantBlock) << c.block;
        // Whatever the clamps did, the window starts on a block boundary and holds at least one
        // whole block.
        EXPECT_EQ(g.lo % g.block, 0U);
        EXPECT_GE(g.hi - g.lo, g.block);
    }
}

TEST_F(RawScanTest, QuickZonesOfATerabyteReadOneMebibyteAtEveryZoneStart) {
    // The image behind the medium is only 64 MiB; without the simulated size, every zone but the
    // first would lie past its end.
    medium_.simulateSize(1'000'000'000'000ULL);
    const auto summary = scan(SurfaceScanMode::quickZones, 256, 1'000'000'000'000ULL);
    const auto offsets = medium_.readOffsets();
    ASSERT_EQ(offsets.size(), 256U);
    const std::uint64_t stride = 1'000'000'000'000ULL / 256;
    // Multiplying before rounding down keeps each start less than one block from its exact place.
    // The stride is 3,906,250,000 bytes, so zone 1 is expected at 3,906,248,704, the 4096-byte
    // boundary just below it.
    for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], i * stride / 4096 * 4096) << i;
    ASSERT_EQ(summary.cellSamples.size(), 256U);
    EXPECT_EQ(summary.cellSamples[3].byteLength, static_cast<std::int64_t>(MiB));
    EXPECT_EQ(summary.totalBytes, 1'000'000'000'000ULL);
    EXPECT_TRUE(summary.isCompleted);
    // No delay is set, so each read takes no time by the manual clock and falls in the best tier.
    EXPECT_EQ(summary.excellentCount, 256);
}

TEST_F(RawScanTest, VisitingOrdersFollowTheMode) {
    const auto butterfly = scan(SurfaceScanMode::butterflySeek, 16);
    std::vector<std::int64_t> order;
    // Samples are kept in visiting order, so their indexes trace the path: alternately from both
    // ends towards the middle.
    for (const auto& s : butterfly.cellSamples) order.push_back(s.index);
    EXPECT_EQ(order, (std::vector<std::int64_t>{0, 15, 1, 14, 2, 13, 3, 12, 4, 11, 5, 10, 6, 9, 7, 8}));

    // The medium keeps recording across scans; this count marks where the reads of the reverse
    // scan begin.
    const auto before = medium_.readCount();
    const auto reverse = scan(SurfaceScanMode::reverseLinear, 16);
    order.clear();
    for (const auto& s : reverse.cellSamples) order.push_back(s.index);
    EXPECT_EQ(order.front(), 15);
    EXPECT_EQ(order.back(), 0);
    // Sorted when walked backwards means that the indexes fall from 15 to 0 without a step back
    // up.
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));
    EXPECT_EQ(reverse.scannedBytes, 64 * MiB);
    EXPECT_EQ(reverse.totalBytes, 64 * MiB);
    const auto offsets = medium_.readOffsets();
    EXPECT_EQ(offsets[before], 60 * MiB);  // the last cell first, read forwards
}

TEST_F(RawScanTest, RandomSeekRepeatsItsOffsetsInsideTheWindow) {
    scan(SurfaceScanMode::randomSeek, 64);
    const auto first = medium_.readOffsets();
    scan(SurfaceScanMode::randomSeek, 64);
    const auto both = medium_.readOffsets();
    // The second scan's offsets are what follows the first scan's in the shared recording. Equal
    // lists mean that the random order is repeatable from scan to scan.
    const std::vector<std::uint64_t> second(both.begin() + static_cast<std::ptrdiff_t>(first.size()), both.end());
    EXPECT_EQ(first, second);
    // More than 32 distinct offsets rule out an order that repeats by reading the same few places.
    EXPECT_GT(std::set<std::uint64_t>(first.begin(), first.end()).size(), 32U);
    for (const auto offset : first) {
        EXPECT_EQ(offset % 4096, 0U);
        // The last allowed start leaves room for one whole 4096-byte block before the end.
        EXPECT_LE(offset, 64 * MiB - 4096);
    }
}

TEST_F(RawScanTest, SlowAndFailingReadsLandInTheirTiers) {
    // 16 zones of 4 MiB: zone 1 at 30 ms, 2 at 150 ms, 3 at 600 ms, 4 fails.
    medium_.slowReads(4 * MiB, 1, 30);
    // One slow byte is enough: a quick zone reads 1 MiB from its start, so the whole read that
    // covers the byte takes the delay.
    medium_.slowReads(8 * MiB, 1, 150);
    medium_.slowReads(12 * MiB, 1, 600);
    medium_.failReads(16 * MiB, 1, EIO);
    const auto summary = scan(SurfaceScanMode::quickZones, 16);
    EXPECT_EQ(summary.cellTiers[0], Tier::excellent);
    EXPECT_EQ(summary.cellTiers[1], Tier::slow);
    EXPECT_EQ(summary.cellTiers[2], Tier::verySlow);
    EXPECT_EQ(summary.cellTiers[3], Tier::criticalDelay);
    EXPECT_EQ(summary.cellTiers[4], Tier::badBlock);
    EXPECT_EQ(summary.completedCells, 16);
    EXPECT_EQ(summary.slowCount, 1);
    ASSERT_EQ(summary.problematicBlocks.size(), 3U);  // slow zones are counted, never listed
    // Listed blocks follow the visiting order: the 150 ms zone, the 600 ms zone, then the failed
    // one at index 2.
    EXPECT_EQ(summary.problematicBlocks[2].errnoCode, EIO);
    EXPECT_EQ(summary.problematicBlocks[2].byteOffset, 16 * MiB);
    EXPECT_NEAR(summary.maxLatencyMs, 600, 0.01);
    // Fifteen zones read 1 MiB each; the failed zone adds nothing.
    EXPECT_EQ(summary.scannedBytes, 15 * MiB);
}

// The faults at 72 MiB and 84 MiB both lie in cell 1, which covers 64 to 128 MiB, but in different
// chunks. The cell keeps the error code and offset of the first and lists both ranges. The read
// limit at the end works out as 256 chunks plus 32 reads for each fault, 320 in all, so a search
// that tried every block of a failed chunk would break it.
TEST_F(RawScanTest, FailingChunkInALinearCellKeepsItsFirstErrorAndNarrowsToTheBadBlocks) {
    medium_.simulateSize(1024 * MiB);  // 64 MiB cells read in 4 MiB chunks
    medium_.failReads(64 * MiB + 8 * MiB, 4096, EIO);
    medium_.failReads(64 * MiB + 20 * MiB, 4096, ENXIO);
    const auto summary = scan(SurfaceScanMode::fullLinear, 16, 1024 * MiB);
    const auto& cell = summary.cellSamples[1];
    EXPECT_EQ(cell.tier, Tier::badBlock);
    EXPECT_EQ(cell.errnoCode, EIO);
    EXPECT_EQ(cell.byteOffset, 72 * MiB);
    EXPECT_EQ(summary.completedCells, 16);
    // The count is of cells, not blocks: two unreadable blocks in one cell make one.
    EXPECT_EQ(summary.badBlockCount, 1);
    // Each failed chunk is re-read in halves down to the failing block, then the scan goes on after it.
    EXPECT_EQ(cell.unreadableRanges,
              (std::vector<SurfaceByteRange>{{72 * MiB, 4096}, {84 * MiB, 4096}}));
    EXPECT_EQ(cell.problemRange, (SurfaceByteRange{72 * MiB, 4096}));
    EXPECT_EQ(cell.readRange, (SurfaceByteRange{64 * MiB, 64 * MiB}));
    // Only the two unreadable 4096-byte blocks are missing; the good parts of the failed chunks
    // count as read.
    EXPECT_EQ(cell.byteLength, static_cast<std::int64_t>(64 * MiB - 8192));
    EXPECT_EQ(summary.scannedBytes, 1024 * MiB - 8192);
    // Halving a 4 MiB chunk down to a 4 KiB block takes two reads a level; the block's sectors are then read
    // one by one to find which of them fail.
    EXPECT_LT(medium_.readCount(), 256U + 2 * (2 * 12 + 4096 / 512));
}

// Every good chunk takes 10 ms; the failing one fails at once, and its good blocks are found by untimed reads.
TEST_F(RawScanTest, ABadCellIsNeverFasterThanItsReadsWere) {
    medium_.simulateSize(1024 * MiB);  // 64 MiB cells read in 4 MiB chunks
    // The two slow ranges leave out 72 to 76 MiB, the chunk with the fault, so its reads add no
    // time.
    medium_.slowReads(0, 72 * MiB, 10);
    medium_.slowReads(76 * MiB, 1024 * MiB - 76 * MiB, 10);
    medium_.failReads(72 * MiB, 4096, EIO);
    const auto summary = scan(SurfaceScanMode::fullLinear, 16, 1024 * MiB);
    // A 4 MiB chunk in 10 ms gives 400 MB/s. Cell 1 has 60 MiB of timed reads in 150 ms, also 400;
    // counting the narrowed chunk's bytes as well would give about 427 and fail the check.
    const double chunkSpeed = 4 / 0.010;
    ASSERT_EQ(summary.cellSamples[1].tier, Tier::badBlock);
    EXPECT_NEAR(summary.cellSamples[0].throughputMBps, chunkSpeed, 1e-6);
    // 15 chunks read in 150 ms: the 4 MiB narrowed down without a clock count for nothing.
    EXPECT_NEAR(summary.cellSamples[1].throughputMBps, chunkSpeed, 0.1);
    EXPECT_NEAR(*std::ranges::max_element(summary.throughputCurveMBps), chunkSpeed, 0.1);
    // The narrowed chunk is left out of the speed but not out of the bytes read: only the bad
    // block is missing here.
    EXPECT_EQ(summary.scannedBytes, 1024 * MiB - 4096);
}

TEST_F(RawScanTest, ReadsPastTheEndOfAShortSourceAreShortReadsNotBadBlocks) {
    // The image holds 64 MiB of the 96 MiB reported.
    for (const auto mode : {SurfaceScanMode::quickZones, SurfaceScanMode::fullLinear}) {
        const auto summary = scan(mode, 16, 96 * MiB);
        EXPECT_EQ(summary.badBlockCount, 0) << rawValue(mode);
        EXPECT_TRUE(summary.problematicBlocks.empty()) << rawValue(mode);
        EXPECT_TRUE(std::none_of(summary.cellSamples.begin(), summary.cellSamples.end(),
                                 [](const SurfaceBlockSample& s) { return s.errnoCode.has_value(); }));
        // The last cell starts at 90 MiB, beyond the image's end, so its read range is present but
        // empty.
        EXPECT_EQ(summary.cellSamples.back().readRange->length, 0U) << rawValue(mode);
        // Cells are 6 MiB wide. Quick zones starting at 0, 6 and so on up to 60 MiB can each read
        // 1 MiB, which makes 11; the linear scan reads all 64 MiB that exist.
        EXPECT_EQ(summary.scannedBytes, mode == SurfaceScanMode::fullLinear ? 64 * MiB : 11 * MiB);
    }
}

TEST_F(RawScanTest, EveryBadCellIsCountedButOnlyFiveHundredAreListed) {
    medium_.failReads(0, 64 * MiB, EIO);
    const auto summary = scan(SurfaceScanMode::quickZones, 512);
    EXPECT_EQ(summary.badBlockCount, 512);
    // The cap shortens the list only. The count still covers all 512 zones, and the scan is
    // complete although nothing could be read.
    EXPECT_EQ(summary.problematicBlocks.size(), 500U);
    EXPECT_EQ(summary.scannedBytes, 0U);
    EXPECT_TRUE(summary.isCompleted);
}

TEST_F(RawScanTest, CancelInsideALinearCellLeavesItUncountedWithItsLiveTier) {
    medium_.simulateSize(1024 * MiB);
    medium_.slowReads(64 * MiB, 4 * MiB, 200);  // 200 ms per 4 MiB chunk: 50 ms/MiB, slow, and a live update
    // Cell 0 takes 16 chunk reads, so the eighteenth read is the second chunk of cell 1 and the
    // cancel falls inside that cell.
    const auto cancelAfter = [&] { return medium_.readCount() >= 18; };
    std::vector<SurfaceScanSummary> live;
    const auto summary = scan(SurfaceScanMode::fullLinear, 16, 1024 * MiB, 0, cancelAfter,
                              [&](const SurfaceScanSummary& s) { live.push_back(s); });
    EXPECT_TRUE(summary.wasCancelled);
    EXPECT_FALSE(summary.isCompleted);
    EXPECT_EQ(summary.completedCells, 1);
    // The final summary counts finished cells only, whereas the last live report also includes the
    // 4 MiB chunk read in cell 1, hence 68 MiB there.
    EXPECT_EQ(summary.scannedBytes, 64 * MiB);
    EXPECT_EQ(summary.cellTiers[1], Tier::slow);
    EXPECT_EQ(summary.cellTiers[2], Tier::untested);
    ASSERT_FALSE(live.empty());
    // The label gives the position in 512-byte sectors and in hexadecimal bytes: LBA 139264
    // (0x4400000).
    EXPECT_EQ(live.back().currentItemLabel, fmt::format("LBA {} (0x{:X})", (68 * MiB) / 512, 68 * MiB));
    EXPECT_EQ(live.back().scannedBytes, 68 * MiB);
}

TEST_F(RawScanTest, ProgressChangesNothingButTheCallsAndTheLastOneIsComplete) {
    std::vector<SurfaceScanSummary> live;
    const auto with = scan(SurfaceScanMode::butterflySeek, 32, 64 * MiB, 0, {},
                           [&](const SurfaceScanSummary& s) { live.push_back(s); });
    const auto without = scan(SurfaceScanMode::butterflySeek, 32);
    EXPECT_EQ(with.cellTiers, without.cellTiers);
    // Samples are compared whole, so a progress handler may not alter a figure or the visiting
    // order.
    EXPECT_EQ(with.cellSamples, without.cellSamples);
    ASSERT_EQ(live.size(), 1U);  // the clock never moved, so only the last cell reports
    EXPECT_EQ(live.back().completedCells, 32);
    EXPECT_EQ(live.back().etaSeconds, 0.0);
}

// A small image reads faster than the clock's finest step: the average speed is taken over no less time
// than the reads took, so it never exceeds the fastest cell on the curve.
TEST_F(RawScanTest, AverageSpeedNeverExceedsThePeak) {
    medium_.simulateSize(2 * MiB);
    for (const auto mode : {SurfaceScanMode::quickZones, SurfaceScanMode::fullLinear, SurfaceScanMode::butterflySeek}) {
        const auto summary = scan(mode, 256, 2 * MiB);
        ASSERT_FALSE(summary.throughputCurveMBps.empty()) << rawValue(mode);
        const double peak = *std::ranges::max_element(summary.throughputCurveMBps);
        // No delay is set, so the clock shows no elapsed time; the average must still come out
        // above zero.
        EXPECT_GT(summary.avgThroughputMBps, 0) << rawValue(mode);
        EXPECT_LE(summary.avgThroughputMBps, peak + 1e-9) << rawValue(mode);
    }
}

TEST_F(RawScanTest, SourceSmallerThanOneBlockIsOneShortRead) {
    medium_.simulateSize(1000);
    const auto summary = scan(SurfaceScanMode::fullLinear, 256, 1000);
    // 256 cells are asked for, but a source of 1000 bytes is less than one 4096-byte block, so the
    // grid shrinks to a single cell and a single read.
    EXPECT_EQ(medium_.readCount(), 1U);
    EXPECT_EQ(summary.totalCells, 1);
    EXPECT_EQ(summary.completedCells, 1);
    EXPECT_EQ(summary.scannedBytes, 1000U);
}

TEST_F(RawScanTest, EmptySourceIsAnError) {
    try {
        scan(SurfaceScanMode::quickZones, 16, 0);
        // Reached only when the scan returns normally; an exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "no error";
    } catch (const SurfaceScanError& error) {
        EXPECT_EQ(error.kind(), SurfaceScanError::Kind::emptyOrUnreadableSource);
        // The message names the source path, not the display name passed to the scan.
        EXPECT_EQ(std::string(error.what()), "Could not read any bytes from " + image_.string() + ".");
    }
}

TEST_F(RawScanTest, RawSourceOpensScansAndRethrowsOpenFailures) {
    // This entry point gets a path and no size or descriptor, so it has to open and measure the
    // source itself.
    const auto summary = SurfaceLatencyScanner(clock_).scanRawSource(image_.string(), "Image",
                                                                     SurfaceScanMode::quickZones, 16, 0, 100, {"disk0"});
    EXPECT_EQ(summary.targetPath, image_.string());
    EXPECT_EQ(summary.completedCells, 16);
    EXPECT_ANY_THROW(SurfaceLatencyScanner(clock_).scanRawSource((dir_ / "missing.img").string(), "Gone",
                                                                 SurfaceScanMode::quickZones, 16, 0, 100, {"disk0"}));
}

}  // namespace
}  // namespace drevon
