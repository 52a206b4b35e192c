// The surface tab's pause, stop and quit on a medium whose every read is slow and fails, with this machine's
// scanner, for every kind of scan: each is asked while a read is held (a raw scan is then narrowing a failed
// read down to its blocks), and no read follows it until the scan is resumed or has ended. The quit is what
// the studio does on "Stop & Quit" and on SIGTERM: cancel all work, then wait for the workers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "DrevonAppTests/StudioFixture.hpp"
#include "Support/SlowFailingMedium.hpp"

namespace drevon::app::testing {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

void makeFile(const std::filesystem::path& path, std::uint64_t bytes) {
    std::ofstream(path).close();
    std::filesystem::resize_file(path, bytes);
}

// This machine's scanner, counting the times a scan found itself paused.
class PauseCountingEngine final : public SurfaceScanEngine {
public:
    SurfaceScanSummary scanMountedVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                              std::int64_t maxFilesToSample, std::int64_t maxBytesPerFile,
                                              const Flag& isPaused, const Flag& shouldCancel,
                                              const ProgressHandler& onProgress) const override {
        return real_.scanMountedVolumeFiles(rootPath, displayName, maxFilesToSample, maxBytesPerFile,
                                            counting(isPaused), shouldCancel, onProgress);
    }
    SurfaceScanSummary scanDeepVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                           int gridCellCount, std::optional<std::uint64_t> maxTotalBytes,
                                           const Flag& isPaused, const Flag& shouldCancel,
                                           const ProgressHandler& onProgress) const override {
        return real_.scanDeepVolumeFiles(rootPath, displayName, gridCellCount, maxTotalBytes, counting(isPaused),
                                         shouldCancel, onProgress);
    }
    SurfaceScanSummary scanRawSource(const std::string& path, const std::string& displayName, SurfaceScanMode mode,
                                     int gridCellCount, double rangeStartPercent, double rangeEndPercent,
                                     const std::set<std::string>& bootWholeDiskIDs, const Flag& isPaused,
                                     const Flag& shouldCancel, const ProgressHandler& onProgress) const override {
        return real_.scanRawSource(path, displayName, mode, gridCellCount, rangeStartPercent, rangeEndPercent,
                                   bootWholeDiskIDs, counting(isPaused), shouldCancel, onProgress);
    }
    std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary, int passes,
                                                               const Flag& shouldCancel) const override {
        return real_.reVerifyProblematicBlocks(summary, passes, shouldCancel);
    }
    bool holdsFilesToRead(const std::string& folder, std::uint64_t bytes) const override {
        return real_.holdsFilesToRead(folder, bytes);
    }

    // Until the scan has found itself paused `count` times more than when asked.
    void waitForPausedAnswers(int count) const {
        std::unique_lock lock(mutex_);
        const int target = pausedAnswers_ + count;
        changed_.wait(lock, [&] { return pausedAnswers_ >= target; });
    }

private:
    Flag counting(const Flag& isPaused) const {
        return [this, isPaused] {
            const bool paused = isPaused();
            std::lock_guard lock(mutex_);
            if (paused) ++pausedAnswers_;
            changed_.notify_all();
            return paused;
        };
    }

    LatencySurfaceScanEngine real_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int pausedAnswers_ = 0;
};

class SurfaceScanStopTests : public StudioFixture {
protected:
    void SetUp() override {
        makeFile(image_, 8 * MiB);
        std::filesystem::create_directories(folder_);
        for (int i = 0; i < 12; ++i) makeFile(folder_ / ("f" + std::to_string(i)), 64 * 1024);
        auto scanning = services();
        scanning.surfaceScanner = engine_;
        studio_.emplace(scheduler, scanning);
    }

    RedidIvuzuvViewModel& studio() { return *studio_; }

    // Starts the scan and waits until its read `heldRead` is held.
    void startHeldAt(SurfaceScanMode mode, std::size_t heldRead) {
        medium_.holdAt(heldRead);
        studio().setSurfaceCustomPath(isFileBased(mode) ? folder_.string() : image_.string());
        studio().setSurfaceScanMode(mode);
        studio().startSurfaceScan();
        ASSERT_TRUE(studio().isSurfaceScanning()) << studio().surfaceErrorText().value_or("");
        ASSERT_TRUE(medium_.waitForReads(heldRead));
    }

    static std::size_t heldReadOf(SurfaceScanMode mode) { return isFileBased(mode) ? 4 : 20; }

    void finishScan() {
        while (studio().isSurfaceScanning()) ASSERT_TRUE(scheduler.waitAndRunPosted()) << "the scan never ended";
    }

    testsupport::TempDir dir_{"surface-stop"};
    std::filesystem::path image_ = dir_ / "disk.img";
    std::filesystem::path folder_ = dir_ / "files";
    testsupport::SlowFailingMedium medium_;
    pelorin::ScopedRawReadSeam seam_{medium_};
    std::shared_ptr<PauseCountingEngine> engine_ = std::make_shared<PauseCountingEngine>();
    std::optional<RedidIvuzuvViewModel> studio_;
};

class EveryScanKindStopTests : public SurfaceScanStopTests, public ::testing::WithParamInterface<SurfaceScanMode> {};

TEST_P(EveryScanKindStopTests, StopEndsTheReadsAtOnce) {
    const auto held = heldReadOf(GetParam());
    startHeldAt(GetParam(), held);
    studio().cancelSurfaceScan();
    medium_.release();
    finishScan();
    EXPECT_EQ(medium_.reads(), held) << "reads after the stop";
    ASSERT_TRUE(studio().surfaceSummary());
    EXPECT_TRUE(studio().surfaceSummary()->wasCancelled);
    EXPECT_EQ(studio().toastMessage(), "Surface scan stopped by user.");
}

TEST_P(EveryScanKindStopTests, PauseHoldsTheReadsUntilResumed) {
    const auto held = heldReadOf(GetParam());
    startHeldAt(GetParam(), held);
    studio().toggleSurfacePause();
    ASSERT_TRUE(studio().isSurfacePaused());
    medium_.release();
    engine_->waitForPausedAnswers(3);
    EXPECT_EQ(medium_.reads(), held) << "reads while paused";

    studio().toggleSurfacePause();
    EXPECT_TRUE(medium_.waitForReads(held + 1)) << "a resumed scan reads on";
    studio().cancelSurfaceScan();
    finishScan();
    EXPECT_TRUE(studio().surfaceSummary()->wasCancelled);
}

TEST_P(EveryScanKindStopTests, QuitEndsTheReadsAtOnce) {
    const auto held = heldReadOf(GetParam());
    startHeldAt(GetParam(), held);
    studio().cancelAllWork();
    medium_.release();
    ASSERT_TRUE(studio().waitForWork(std::chrono::minutes(2))) << "the scan never ended";
    EXPECT_EQ(medium_.reads(), held) << "reads after the quit";
    studio_.reset();
}

INSTANTIATE_TEST_SUITE_P(EveryScanKind, EveryScanKindStopTests,
                         ::testing::ValuesIn(allCases(host::Tag<SurfaceScanMode>{})),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

// A re-verification cannot be stopped from the tab, but a quit ends it as it ends a scan.
TEST_F(SurfaceScanStopTests, QuitEndsABlockReVerification) {
    studio().setSurfaceCustomPath(folder_.string());
    studio().setSurfaceScanMode(SurfaceScanMode::volumeFiles);
    studio().startSurfaceScan();
    finishScan();
    ASSERT_TRUE(studio().surfaceSummary());
    ASSERT_EQ(studio().surfaceSummary()->problematicBlocks.size(), 12U);

    // The first pass over the second file.
    const auto held = medium_.reads() + 4;
    medium_.holdAt(held);
    studio().reVerifyProblematicSurfaceBlocks();
    ASSERT_TRUE(medium_.waitForReads(held));
    studio().cancelAllWork();
    medium_.release();
    ASSERT_TRUE(studio().waitForWork(std::chrono::minutes(2))) << "the re-verification never ended";
    EXPECT_EQ(medium_.reads(), held) << "reads after the quit";
}

}  // namespace
}  // namespace drevon::app::testing
