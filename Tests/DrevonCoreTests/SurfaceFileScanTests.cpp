// Volume-file and deep scans of temporary folders.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <tuple>

#include "DrevonCore/Engine/SurfaceDeepScanPlan.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/SurfaceTestMedium.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/ScopedEnv.hpp"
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
    // The grid spans the files under the folder, not the volume around it: the scan reaches every cell.
    const auto tested = std::count_if(deep.cellTiers.begin(), deep.cellTiers.end(),
                                      [](Tier t) { return t != Tier::untested; });
    EXPECT_EQ(tested, 256);
    EXPECT_EQ(deep.completedCells, tested);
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
    // The grid spans the bytes the budget lets the scan read.
    const auto summary = scanner_.scanDeepVolumeFiles(root(), "Vol", 256, 5 * MiB);
    EXPECT_EQ(summary.scannedBytes, 5 * MiB);
    EXPECT_EQ(summary.scannedFilesCount, 2);
    EXPECT_TRUE(summary.isCompleted);
    EXPECT_EQ(std::count(summary.cellTiers.begin(), summary.cellTiers.end(), Tier::excellent), 256);
}

// A folder's total is the size of its files, found by a stat walk before the first read: progress, time
// left and the grid cover the folder, not the volume it lies on.
TEST_F(FileScanTest, DeepScanOfAFolderExpectsTheFolderSize) {
    file("a", 3 * MiB);
    file("sub/b", 3 * MiB - 4096);
    medium_.slowReads(0, 64 * MiB, 200);
    std::vector<SurfaceScanSummary> live;
    const auto summary = scanner_.scanDeepVolumeFiles(root(), "Vol", 64, std::nullopt, {}, {},
                                                      [&](const SurfaceScanSummary& s) { live.push_back(s); });
    ASSERT_GE(live.size(), 2U);
    EXPECT_EQ(live.front().totalBytes, 6 * MiB - 4096);
    ASSERT_TRUE(live[1].etaSeconds.has_value());
    // Two MiB read at 200 ms each, the rest at the same pace.
    EXPECT_NEAR(*live[1].etaSeconds, static_cast<double>(6 * MiB - 4096 - live[1].scannedBytes) / MiB * 0.2, 0.05);
    EXPECT_EQ(std::count(summary.cellTiers.begin(), summary.cellTiers.end(), Tier::untested), 0);
    EXPECT_EQ(summary.completedCells, 64);

    // A cancel during the stat walk reads nothing.
    const auto cancelled = scanner_.scanDeepVolumeFiles(root(), "Vol", 64, std::nullopt, {}, [] { return true; });
    EXPECT_TRUE(cancelled.wasCancelled);
    EXPECT_EQ(cancelled.scannedBytes, 0U);
}

// Failed reads close together, in files one after the other, are each counted, sampled and exported,
// also where several share a cell of the grid.
TEST_F(FileScanTest, DeepScanCountsEveryFailedRead) {
    constexpr int files = 40;
    for (int i = 0; i < files; ++i) file("f" + std::to_string(i), 600);
    medium_.failReads(0, 1);  // the first read of every file
    const auto summary = scanner_.scanDeepVolumeFiles(root(), "Vol", 16, std::nullopt);
    EXPECT_EQ(summary.badBlockCount, files);
    EXPECT_EQ(summary.problematicBlocks.size(), static_cast<std::size_t>(files));
    const auto csv = SurfaceLatencyScanner::exportCSV(summary, false);
    for (int i = 0; i < files; ++i) {
        const auto row = ",Bad Block,5,\"" + root() + "/f" + std::to_string(i) + "\"\n";
        EXPECT_NE(csv.find(row), std::string::npos) << row;
    }
    const auto affected = SurfaceLatencyScanner::extractAffectedFiles(summary);
    ASSERT_EQ(affected.size(), static_cast<std::size_t>(files));
    for (const auto& f : affected) EXPECT_EQ(f.badBlockCount, 1) << f.filePath;
    EXPECT_EQ(summary.completedCells, 16);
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
    EXPECT_EQ(failing.cellTiers[32], Tier::badBlock);  // halfway through the folder's 2 MiB

    file("b", 8 * MiB);
    // The failed read above was narrowed down to its blocks, read by read: the stop counts this scan's reads alone.
    const auto readsBefore = medium_.readCount();
    const auto cancelled = scanner_.scanDeepVolumeFiles(root(), "Vol", 64, 64 * MiB, {},
                                                        [&] { return medium_.readCount() >= readsBefore + 5; });
    EXPECT_TRUE(cancelled.wasCancelled);
    const auto tested = std::count_if(cancelled.cellTiers.begin(), cancelled.cellTiers.end(),
                                      [](Tier t) { return t != Tier::untested; });
    EXPECT_EQ(cancelled.completedCells, tested);
    EXPECT_LT(tested, 64);
    // A stopped scan keeps the folder's 10 MiB as its total and shows how far it got, not a full bar.
    EXPECT_EQ(cancelled.totalBytes, 10 * MiB);
    EXPECT_LT(cancelled.scannedBytes, cancelled.totalBytes);
    EXPECT_NEAR(cancelled.progressFraction(),
                std::max(static_cast<double>(cancelled.scannedBytes) / static_cast<double>(10 * MiB),
                         static_cast<double>(tested) / 64.0),
                1e-9);
    EXPECT_LT(cancelled.progressFraction(), 0.5);
}

// Reads faster than the clock's finest step: the average is taken over no less time than the reads took,
// so it never exceeds the fastest point of the curve.
TEST_F(FileScanTest, AverageSpeedNeverExceedsThePeak) {
    for (int i = 0; i < 150; ++i) file("f" + std::to_string(i), 4096);
    const auto sampled = scanner_.scanMountedVolumeFiles(root(), "Vol", 512, 2 * MiB);
    ASSERT_FALSE(sampled.throughputCurveMBps.empty());
    EXPECT_GT(sampled.avgThroughputMBps, 0);
    EXPECT_LE(sampled.avgThroughputMBps, *std::ranges::max_element(sampled.throughputCurveMBps) + 1e-9);
    // The deep scan's curve is sampled by the clock, which stands still here: the reads since the last point close
    // the curve, so a scan shorter than a tick has a peak too.
    const auto deep = scanner_.scanDeepVolumeFiles(root(), "Vol", 16, std::nullopt);
    ASSERT_EQ(deep.throughputCurveMBps.size(), 1U);
    EXPECT_GT(deep.avgThroughputMBps, 0);
    EXPECT_LE(deep.avgThroughputMBps, deep.throughputCurveMBps.front() + 1e-9);
}

// A 40 MiB file holding 2 MiB at 10 MiB was read as 40 MiB, its holes filling most of the grid: only the stretches
// the file system stores are read and mapped, by both file scans.
TEST_F(FileScanTest, HolesAreNeitherReadNorMapped) {
    medium_.keepHoles();
    const auto sparse = dir_ / "sparse";
    surfacetest::makeImage(sparse, 40 * MiB);
    {
        std::fstream bytes(sparse, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(10 * MiB);
        bytes << std::string(2 * MiB, 'x');
    }
    const int fd = ::open(sparse.c_str(), O_RDONLY);
    const auto stretch = pelorin::RawReadSeam::system().storedStretch(fd, 0);
    ::close(fd);
    if (!stretch || stretch->first == 0) GTEST_SKIP() << "this file system keeps no holes";

    const auto sampled = scanner_.scanMountedVolumeFiles(root(), "Dir", 512, 4 * MiB);
    EXPECT_EQ(sampled.scannedBytes, 2 * MiB);
    EXPECT_EQ(sampled.totalBytes, 2 * MiB);
    EXPECT_EQ(sampled.readWholeFolder, true);
    for (const auto offset : medium_.readOffsets()) EXPECT_GE(offset, 10 * MiB);

    testsupport::writeFile(dir_ / "dense", std::string(MiB, 'd'));
    const auto deep = scanner_.scanDeepVolumeFiles(root(), "Dir", 256, std::nullopt);
    EXPECT_EQ(deep.scannedBytes, 3 * MiB);
    EXPECT_EQ(deep.completedCells, 256);
    EXPECT_EQ(deep.readWholeFolder, true);
    for (const auto& sample : deep.cellSamples) {
        if (sample.filePath != sparse.string()) continue;
        EXPECT_GE(sample.byteOffset, 10 * MiB) << sample.index;
        EXPECT_LE(sample.byteOffset + static_cast<std::uint64_t>(sample.byteLength), 12 * MiB) << sample.index;
    }
}

// A simulated machine on which `mountPoint` is a volume of 1 GB with `availableBytes` of it available: by default
// none of it reported used.
class VolumeReportingNoUse {
public:
    explicit VolumeReportingNoUse(const std::string& mountPoint, std::int64_t availableBytes = 1'000'000'000) {
        std::ofstream(machine_ / "volumes.json")
            << "{\"" << mountPoint << "\": {\"capacityBytes\": 1000000000, \"availableBytes\": " << availableBytes
            << ", \"importantAvailableBytes\": " << availableBytes << ", \"readOnly\": true, \"internal\": false, "
            << "\"fileSystemType\": \"fuse\"}}";
    }

private:
    testsupport::TempDir machine_{"machine"};
    testsupport::ScopedEnv fixture_{std::string(host::kHostFixtureVariable), machine_.path().string()};
};

// The volume's file system says nothing is used, yet a 64 MiB file lies on it and fails at 10 MiB: the grid is
// laid over the 64 MiB of files, so only the cells of the 10 MiB read hold figures, each of its own bytes.
TEST_F(FileScanTest, DeepScanOfAVolumeReportingNoUseMapsOnlyWhatWasRead) {
    file("big", 64 * MiB);
    medium_.failReads(10 * MiB, 1);
    const VolumeReportingNoUse volume(root());
    const auto expectOnlyTheReadCells = [](const SurfaceScanSummary& summary) {
        constexpr std::uint64_t cellBytes = 64 * MiB / 256;
        EXPECT_EQ(summary.scannedBytes, 10 * MiB);
        EXPECT_EQ(summary.completedCells, 41);
        for (std::size_t cell = 0; cell < 256; ++cell) {
            const auto expected = cell < 40 ? Tier::excellent : cell == 40 ? Tier::badBlock : Tier::untested;
            EXPECT_EQ(summary.cellTiers[cell], expected) << "cell " << cell;
        }
        ASSERT_EQ(summary.cellSamples.size(), 41U);
        for (const auto& sample : summary.cellSamples) {
            EXPECT_EQ(sample.byteOffset, static_cast<std::uint64_t>(sample.index) * cellBytes) << sample.index;
        }
        EXPECT_EQ(summary.cellSamples[0].byteLength, static_cast<std::int64_t>(cellBytes));
    };
    expectOnlyTheReadCells(scanner_.scanDeepVolumeFiles(root(), "Vol", 256, std::nullopt));

    // Named relative to the working folder, it is the same volume.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path().parent_path());
    const auto relative = scanner_.scanDeepVolumeFiles(dir_.path().filename().string(), "Vol", 256, std::nullopt);
    std::filesystem::current_path(previous);
    expectOnlyTheReadCells(relative);
}

// A volume's used space also holds its file system's records and the blocks kept for root (ext4's 5%), which no
// file read reaches: a grid laid over it stayed part empty after every file was read, under a complete, healthy
// verdict. The grid is laid over what the files hold, so reading them all fills it.
TEST_F(FileScanTest, DeepScanOfAVolumeFillsItsGridWithItsFilesAlone) {
    file("a", 6 * MiB);
    file("sub/b", 2 * MiB);
    const VolumeReportingNoUse volume(root(), 500'000'000);
    const auto summary = scanner_.scanDeepVolumeFiles(root(), "Vol", 256, std::nullopt);
    EXPECT_TRUE(summary.isCompleted);
    EXPECT_EQ(summary.scannedBytes, 8 * MiB);
    EXPECT_EQ(summary.completedCells, 256);
    EXPECT_EQ(std::count(summary.cellTiers.begin(), summary.cellTiers.end(), Tier::untested), 0);
}

// A folder read in full says so; "too little to vouch" is kept for what stands for more than was read: a volume's
// files, or a folder of which some files were not read.
TEST_F(FileScanTest, AFolderReadInFullSaysSoAndOnlyTheRestReadTooLittle) {
    struct Case {
        std::string name;
        SurfaceScanMode mode;
        std::vector<std::pair<std::string, std::uint64_t>> files;
        bool volumeRoot;
        std::optional<bool> wholeFolder;
        std::string verdictEnd;
    };
    const std::vector<Case> cases{
        {"files", SurfaceScanMode::volumeFiles, {{"a", 8192}, {"s/b", 8192}}, false, true,
         "the whole folder was read (16.4 KB)."},
        {"deep", SurfaceScanMode::deepVolumeFiles, {{"a", 8192}, {"s/b", 8192}}, false, true,
         "the whole folder was read (16.4 KB)."},
        {"files-small", SurfaceScanMode::volumeFiles, {{"a", 8192}, {"note", 100}}, false, false,
         "too little to vouch for the whole folder."},
        {"deep-small", SurfaceScanMode::deepVolumeFiles, {{"a", 8192}, {"note", 100}}, false, false,
         "too little to vouch for the whole folder."},
        {"files-volume", SurfaceScanMode::volumeFiles, {{"a", 8192}}, true, std::nullopt,
         "too little to vouch for the whole drive."},
        {"deep-volume", SurfaceScanMode::deepVolumeFiles, {{"a", 8192}}, true, std::nullopt,
         "too little to vouch for the whole drive."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, bytes] : c.files) file(c.name + "/" + name, bytes);
        const auto folder = (dir_ / c.name).string();
        std::optional<VolumeReportingNoUse> volume;
        if (c.volumeRoot) volume.emplace(folder);
        std::vector<SurfaceScanSummary> live;
        const auto onProgress = [&](const SurfaceScanSummary& s) { live.push_back(s); };
        const auto summary = c.mode == SurfaceScanMode::volumeFiles
                                 ? scanner_.scanMountedVolumeFiles(folder, "Dir", 512, 2 * MiB, {}, {}, onProgress)
                                 : scanner_.scanDeepVolumeFiles(folder, "Dir", 16, std::nullopt, {}, {}, onProgress);
        EXPECT_EQ(summary.readWholeFolder, c.wholeFolder);
        EXPECT_TRUE(summary.surfaceVerdictEN().ends_with(c.verdictEnd)) << summary.surfaceVerdictEN();
        // Until it has ended, a scan has not read too little.
        for (const auto& snapshot : live) EXPECT_FALSE(snapshot.readTooLittleToVouch());
    }
}

TEST(DeepScanPlanTest, ExpectedBytesAreWhatThereIsToReadWithinTheLimit) {
    EXPECT_EQ(expectedDeepScanBytes(std::nullopt, 100'000'000'000ULL), 100'000'000'000ULL);
    EXPECT_EQ(expectedDeepScanBytes(0, 1000), 1000U);
    EXPECT_EQ(expectedDeepScanBytes(5 * MiB, 100'000'000'000ULL), 5 * MiB);
    EXPECT_EQ(expectedDeepScanBytes(5 * MiB, 3 * MiB), 3 * MiB);
    EXPECT_EQ(expectedDeepScanBytes(std::nullopt, 0), 1U);
}

}  // namespace
}  // namespace drevon
