// Every kind of scan, and the re-check of its blocks, on a medium whose every read is slow and fails: a stop
// raised while a read fails ends the scan before its next read, also while a failed read is narrowed down to
// its blocks; a pause holds every read until the scan is resumed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/SurfaceTestMedium.hpp"
#include "Support/SlowFailingMedium.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr int cells = 16;

struct ScanKind {
    SurfaceScanMode mode;
    // The read the test acts at: well inside the narrowing of the first failed read of a raw scan, a few files
    // into a file scan.
    std::size_t actAt;
};

std::string kindName(const ::testing::TestParamInfo<ScanKind>& info) { return std::string(rawValue(info.param.mode)); }

std::vector<ScanKind> everyKind() {
    std::vector<ScanKind> kinds;
    for (const auto mode : allCases(host::Tag<SurfaceScanMode>{})) kinds.push_back({mode, isFileBased(mode) ? 4U : 40U});
    return kinds;
}

class SurfaceScanStopTest : public ::testing::TestWithParam<ScanKind> {
protected:
    void SetUp() override {
        surfacetest::makeImage(image_, 8 * MiB);
        fd_ = ::open(image_.c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
        std::filesystem::create_directories(folder_);
        // Written out: the file scans read only what a file keeps on its medium.
        for (int i = 0; i < 12; ++i) testsupport::writeFile(folder_ / ("f" + std::to_string(i)), std::string(65536, 'f'));
    }
    void TearDown() override { ::close(fd_); }

    SurfaceScanSummary scan(const SurfaceLatencyScanner::Flag& isPaused, const SurfaceLatencyScanner::Flag& shouldCancel,
                            const SurfaceLatencyScanner::ProgressHandler& onProgress = {}) const {
        const auto mode = GetParam().mode;
        const SurfaceLatencyScanner scanner;
        if (mode == SurfaceScanMode::volumeFiles) {
            return scanner.scanMountedVolumeFiles(folder_.string(), "Dir", 512, 2 * MiB, isPaused, shouldCancel,
                                                  onProgress);
        }
        if (mode == SurfaceScanMode::deepVolumeFiles) {
            return scanner.scanDeepVolumeFiles(folder_.string(), "Dir", cells, std::nullopt, isPaused, shouldCancel,
                                               onProgress);
        }
        return scanner.scanOpenFileDescriptor(fd_, 8 * MiB, 512, image_.string(), "Img", mode, cells, 0, 100,
                                              isPaused, shouldCancel, onProgress);
    }

    testsupport::TempDir dir_;
    std::filesystem::path image_ = dir_ / "disk.img";
    std::filesystem::path folder_ = dir_ / "files";
    int fd_ = -1;
    testsupport::SlowFailingMedium medium_;
    pelorin::ScopedRawReadSeam seam_{medium_};
};

TEST_P(SurfaceScanStopTest, AStopEndsTheScanBeforeItsNextRead) {
    const auto actAt = GetParam().actAt;
    std::atomic<bool> stop = false;
    medium_.onRead = [&](std::size_t read) {
        if (read == actAt) stop = true;
    };
    const auto summary = scan({}, [&] { return stop.load(); });
    EXPECT_TRUE(summary.wasCancelled);
    EXPECT_EQ(medium_.reads(), actAt) << "reads after the stop";
    // The reads that failed before the stop stay failed reads, the one whose narrowing the stop ended too.
    EXPECT_GE(summary.badBlockCount, 1) << summary.surfaceVerdictEN();
    EXPECT_FALSE(summary.surfaceVerdictEN().starts_with("HEALTHY")) << summary.surfaceVerdictEN();
    if (isFileBased(GetParam().mode)) return;
    // Which blocks of it would have read is not known: the whole read is its unreadable range.
    ASSERT_EQ(summary.problematicBlocks.size(), 1U);
    const auto& failed = summary.problematicBlocks.front();
    ASSERT_TRUE(failed.readRange && failed.unreadableRanges);
    EXPECT_EQ(*failed.unreadableRanges, std::vector{*failed.readRange});
}

TEST_P(SurfaceScanStopTest, APauseHoldsEveryReadUntilTheScanIsResumed) {
    const auto actAt = GetParam().actAt;
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    bool stop = false;
    int pausedAnswers = 0;
    // Paused at one read, stopped at the first read after the resume: before the scan could end on its own.
    medium_.onRead = [&](std::size_t read) {
        std::lock_guard lock(mutex);
        if (read == actAt) paused = true;
        if (read == actAt + 1) stop = true;
    };
    const SurfaceLatencyScanner::Flag isPaused = [&] {
        std::lock_guard lock(mutex);
        if (paused) ++pausedAnswers;
        changed.notify_all();
        return paused;
    };
    const SurfaceLatencyScanner::Flag shouldCancel = [&] {
        std::lock_guard lock(mutex);
        return stop;
    };
    SurfaceScanSummary summary;
    std::thread scanning([&] { summary = scan(isPaused, shouldCancel); });
    {
        // The scan has seen the pause more than once: it waits, and reads nothing while it does.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return pausedAnswers >= 3; });
    }
    EXPECT_EQ(medium_.reads(), actAt) << "reads while paused";
    {
        std::lock_guard lock(mutex);
        paused = false;
    }
    EXPECT_TRUE(medium_.waitForReads(actAt + 1)) << "a resumed scan reads on";
    scanning.join();
    EXPECT_TRUE(summary.wasCancelled);
}

// Narrowing a failed read down to its blocks takes long on a slow medium: what the scan reports meanwhile already
// counts the failing cell, and names no time left.
TEST_P(SurfaceScanStopTest, AFailedReadIsReportedWhileItIsNarrowed) {
    std::optional<SurfaceScanSummary> lastReported;
    std::optional<SurfaceScanSummary> duringNarrowing;
    std::atomic<bool> stop = false;
    medium_.onRead = [&](std::size_t read) {
        if (read != GetParam().actAt) return;
        duringNarrowing = lastReported;
        stop = true;
    };
    scan({}, [&] { return stop.load(); }, [&](const SurfaceScanSummary& summary) { lastReported = summary; });
    ASSERT_TRUE(duringNarrowing) << "nothing reported since the read failed";
    EXPECT_EQ(duringNarrowing->badBlockCount, 1);
    EXPECT_EQ(std::count(duringNarrowing->cellTiers.begin(), duringNarrowing->cellTiers.end(),
                         SurfaceLatencyTier::badBlock),
              1);
    EXPECT_TRUE(duringNarrowing->surfaceVerdictEN().starts_with("CRITICAL")) << duringNarrowing->surfaceVerdictEN();
    EXPECT_FALSE(duringNarrowing->etaSeconds) << *duringNarrowing->etaSeconds;
}

INSTANTIATE_TEST_SUITE_P(EveryScanKind, SurfaceScanStopTest, ::testing::ValuesIn(everyKind()), kindName);

// The re-check of a raw scan's blocks and of a file scan's files: three passes over each, a stop between any two.
TEST(SurfaceReCheckStopTest, AStopEndsTheReCheckBeforeItsNextRead) {
    testsupport::TempDir dir;
    const auto image = dir / "disk.img";
    surfacetest::makeImage(image, 8 * MiB);
    for (const auto mode : {SurfaceScanMode::fullLinear, SurfaceScanMode::deepVolumeFiles}) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        SurfaceScanSummary summary;
        summary.mode = mode;
        summary.targetPath = image.string();
        for (std::uint64_t block = 0; block < 10; ++block) {
            SurfaceBlockSample sample;
            sample.index = static_cast<std::int64_t>(block);
            sample.tier = SurfaceLatencyTier::badBlock;
            sample.byteOffset = block * MiB;
            sample.byteLength = 4096;
            sample.problemRange = SurfaceByteRange{block * MiB, 4096};
            if (isFileBased(mode)) sample.filePath = image.string();
            summary.problematicBlocks.push_back(sample);
        }
        testsupport::SlowFailingMedium medium;
        const pelorin::ScopedRawReadSeam seam(medium);
        std::atomic<bool> stop = false;
        // The first pass over the second block.
        medium.onRead = [&](std::size_t read) {
            if (read == 4) stop = true;
        };
        const auto results = SurfaceLatencyScanner().reVerifyProblematicBlocks(summary, 3, [&] { return stop.load(); });
        EXPECT_EQ(medium.reads(), 4U) << "reads after the stop";
        EXPECT_EQ(results.size(), 1U) << "only blocks read three times have a result";
    }
}

}  // namespace
}  // namespace drevon
