// Volume-file and deep scans of temporary folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "DrevonCore/Engine/SurfaceDeepScanPlan.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/SurfaceTestMedium.hpp"
#include "Support/TempDir.hpp"
#include "Support/UnprivilegedChild.hpp"

namespace drevon {
namespace {

using Tier = SurfaceLatencyTier;
constexpr std::uint64_t MiB = 1024 * 1024;

class FileScanTest : public ::testing::Test {
protected:
    void file(const std::string& name, std::uint64_t bytes) {
        std::filesystem::create_directories((dir_ / name).parent_path());
        surfacetest::makeImage(dir_ / name, bytes);
    }
    std::string root() const { return dir_.path().string(); }
    std::vector<std::string> readNames(const SurfaceScanSummary& s) const {
        std::vector<std::string> names;
        for (const auto& sample : s.cellSamples) names.push_back(std::filesystem::path(*sample.filePath).filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir dir_;
    host::ManualClock clock_;
    surfacetest::SurfaceTestMedium medium_{clock_};
    pelorin::ScopedRawReadSeam seam_{medium_};
    SurfaceLatencyScanner scanner_{clock_};
};

TEST_F(FileScanTest, SizesDecideWhatEachScanReads) {
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"a511", 511}, {"b512", 512}, {"c3000", 3000}, {"d4096", 4096}, {"sub/e5m", 5 * MiB}}) {
        file(name, bytes);
    }
    std::filesystem::create_symlink(dir_ / "sub/e5m", dir_ / "link");

    const auto sampled = scanner_.scanMountedVolumeFiles(root(), "Vol", 512, 2 * MiB);
    EXPECT_EQ(readNames(sampled), (std::vector<std::string>{"d4096", "e5m"}));
    EXPECT_EQ(sampled.totalBytes, 4096 + 2 * MiB);
    EXPECT_EQ(sampled.scannedBytes, 4096 + 2 * MiB);
    EXPECT_EQ(sampled.totalCells, 2);
    EXPECT_TRUE(sampled.isCompleted);

    const auto deep = scanner_.scanDeepVolumeFiles(root(), "Vol", 256, std::nullopt);
    EXPECT_EQ(deep.scannedFilesCount, 4);
    EXPECT_EQ(deep.scannedBytes, 512 + 3000 + 4096 + 5 * MiB);
    // The grid spans the volume's used space; cells the files never reached stay untested.
    const auto tested = std::count_if(deep.cellTiers.begin(), deep.cellTiers.end(),
                                      [](Tier t) { return t != Tier::untested; });
    EXPECT_GE(tested, 1);
    EXPECT_EQ(deep.completedCells, tested);
    EXPECT_EQ(deep.cellTiers.back(), Tier::untested);
    EXPECT_TRUE(deep.isCompleted);
    EXPECT_EQ(deep.progressFraction(), 1.0);
}

TEST_F(FileScanTest, UnreadableFoldersAreCountedAndTheWalkGoesOnPastThem) {
    ::chmod(dir_.path().c_str(), 0755);
    for (const auto* name : {"a/one", "b-locked/hidden", "b-locked/deeper/more", "c/two", "c/d/three"}) {
        file(name, 8192);
        ::chmod((dir_ / name).c_str(), 0644);
        ::chmod((dir_ / name).parent_path().c_str(), 0755);
    }
    ::chmod((dir_ / "b-locked").c_str(), 0);
    const int outcome = testsupport::runUnprivileged([&] {
        const auto sampled = scanner_.scanMountedVolumeFiles(root(), "Vol", 512, MiB);
        const auto deep = scanner_.scanDeepVolumeFiles(root(), "Vol", 16, std::nullopt);
        int failures = 0;
        for (const auto* summary : {&sampled, &deep}) {
            if (summary->unreadableFolderCount != 1) {
                std::fprintf(stderr, "%s: unreadable folders %lld\n", std::string(rawValue(summary->mode)).c_str(),
                             static_cast<long long>(summary->unreadableFolderCount.value_or(-1)));
                ++failures;
            }
        }
        if (readNames(sampled) != std::vector<std::string>{"one", "three", "two"}) ++failures;
        if (deep.scannedFilesCount != 3 || deep.scannedBytes != 3 * 8192) ++failures;
        return failures;
    });
    ::chmod((dir_ / "b-locked").c_str(), 0755);
    EXPECT_EQ(outcome, 0);
}

TEST_F(FileScanTest, VolumeFilesReadAtMostTwoHundredFiftySix) {
    for (int i = 0; i < 300; ++i) file("f" + std::to_string(i), 4096);
    const auto summary = scanner_.scanMountedVolumeFiles(root(), "Vol", 512, 2 * MiB);
    EXPECT_EQ(summary.totalCells, 256);
    EXPECT_EQ(summary.cellSamples.size(), 256U);
    EXPECT_EQ(summary.totalBytes, 256 * 4096U);
}

TEST_F(FileScanTest, VolumeFileReadErrorsAndSlowReadsAreRecordedAndTheScanGoesOn) {
    file("a", 1 * MiB);
    file("b", 1 * MiB);
    medium_.failReads(512 * 1024, 1);      // the third 256 KiB chunk of every file
    medium_.slowReads(256 * 1024, 1, 150);  // the second chunk is slow
    const auto summary = scanner_.scanMountedVolumeFiles(root(), "Vol", 10, 4 * MiB);
    ASSERT_EQ(summary.cellSamples.size(), 2U);
    for (const auto& s : summary.cellSamples) {
        EXPECT_EQ(s.tier, Tier::badBlock);
        EXPECT_EQ(s.errnoCode, EIO);
        EXPECT_EQ(s.byteLength, 512 * 1024);
        EXPECT_NEAR(s.latencyMs, 150, 0.01);
    }
    EXPECT_EQ(summary.problematicBlocks.size(), 2U);
    EXPECT_EQ(summary.badBlockCount, 2);
    EXPECT_EQ(SurfaceLatencyScanner::extractAffectedFiles(summary).size(), 2U);
}

TEST_F(FileScanTest, CancelWhileCollecting) {
    file("a", 8192);
    EXPECT_THROW(scanner_.scanMountedVolumeFiles(root(), "Vol", 10, MiB, {}, [] { return true; }), SurfaceScanError);
    int asked = 0;
    const auto summary = scanner_.scanMountedVolumeFiles(root(), "Vol", 10, MiB, {}, [&] { return ++asked > 1; });
    EXPECT_TRUE(summary.wasCancelled);
    EXPECT_EQ(summary.completedCells, 0);
    EXPECT_EQ(medium_.readCount(), 0U);
    try {
        scanner_.scanDeepVolumeFiles((dir_ / "missing").string(), "Vol", 64, std::nullopt);
        FAIL();
    } catch (const SurfaceScanError& error) {
        EXPECT_EQ(error.kind(), SurfaceScanError::Kind::noReadableFilesFound);
    }
}

TEST_F(FileScanTest, DeepScanStopsAtItsByteBudget) {
    file("a", 4 * MiB);
    file("b", 4 * MiB);
    file("c", 4 * MiB);
    const auto summary = scanner_.scanDeepVolumeFiles(root(), "Vol", 256, 5 * MiB);
    EXPECT_EQ(summary.scannedBytes, 5 * MiB);
    EXPECT_EQ(summary.scannedFilesCount, 2);
    EXPECT_TRUE(summary.isCompleted);
    EXPECT_EQ(summary.cellTiers[20], Tier::excellent);
    for (std::size_t cell = 21; cell < 256; ++cell) EXPECT_EQ(summary.cellTiers[cell], Tier::untested) << cell;
}

TEST_F(FileScanTest, DeepChunksAreRatedPerQuarterMebibyte) {
    // Both chunks take 60 ms: a whole MiB is 15 ms per 256 KiB, 100 KiB keeps its 60 ms.
    for (const auto& [name, bytes, tier] : {std::tuple{"big", 1024 * 1024ULL, Tier::good}, std::tuple{"small", 100 * 1024ULL, Tier::slow}}) {
        file(std::string(name) + "/f", bytes);
        medium_.delayNextReads({60});
        const auto summary = scanner_.scanDeepVolumeFiles((dir_ / name).string(), "Vol", 16, std::nullopt);
        ASSERT_FALSE(summary.cellSamples.empty()) << name;
        EXPECT_EQ(summary.cellSamples.front().tier, tier) << name;
    }
}

TEST_F(FileScanTest, DeepReadErrorsMarkTheirCellAndCancelKeepsUntestedCells) {
    file("a", 2 * MiB);
    medium_.failReads(MiB, 1);
    const auto failing = scanner_.scanDeepVolumeFiles(root(), "Vol", 64, 64 * MiB);
    ASSERT_EQ(failing.problematicBlocks.size(), 1U);
    EXPECT_EQ(failing.problematicBlocks[0].byteOffset, MiB);
    EXPECT_EQ(failing.problematicBlocks[0].errnoCode, EIO);
    EXPECT_EQ(failing.cellTiers[1], Tier::badBlock);

    file("b", 8 * MiB);
    const auto cancelled = scanner_.scanDeepVolumeFiles(root(), "Vol", 64, 64 * MiB, {},
                                                        [&] { return medium_.readCount() >= 5; });
    EXPECT_TRUE(cancelled.wasCancelled);
    const auto tested = std::count_if(cancelled.cellTiers.begin(), cancelled.cellTiers.end(),
                                      [](Tier t) { return t != Tier::untested; });
    EXPECT_EQ(cancelled.completedCells, tested);
    EXPECT_LT(tested, 64);
}

TEST(DeepScanPlanTest, ExpectedBytes) {
    EXPECT_EQ(expectedDeepScanBytes(std::nullopt, 100'000'000'000ULL, true), 70'000'000'000ULL);
    EXPECT_EQ(expectedDeepScanBytes(std::nullopt, 35'000'000'000ULL, true), 35'000'000'000ULL);
    EXPECT_EQ(expectedDeepScanBytes(std::nullopt, 100'000'000'000ULL, false), 100'000'000'000ULL);
    EXPECT_EQ(expectedDeepScanBytes(0, 1000, false), 64 * MiB);
    EXPECT_EQ(expectedDeepScanBytes(5 * MiB, 100'000'000'000ULL, true), 64 * MiB);
}

}  // namespace
}  // namespace drevon
