// The surface tab's pause, stop and quit on a medium whose every read is slow and fails, with this machine's
// scanner, for every kind of scan: each is asked while a read is held (a raw scan is then narrowing a failed
// read down to its blocks), and no read follows it until the scan is resumed or has ended. The quit is what
// the studio does on "Stop & Quit" and on SIGTERM: cancel all work, then wait for the workers. While a failed read
// is narrowed, the live card already counts its cell as failing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include <QRegularExpression>

#include "DrevonApp/Views/SurfaceHeatMapCard.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "Support/FileOpens.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/SlowFailingMedium.hpp"
#include "UISupport/PaintedTexts.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app::testing {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// Written out, not sparse: the file scans read only what a file keeps on its medium.
void makeFile(const std::filesystem::path& path, std::uint64_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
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
    bool holdsFilesToRead(const std::string& folder, std::uint64_t bytes, const Flag& isPaused,
                          const Flag& shouldCancel) const override {
        return real_.holdsFilesToRead(folder, bytes, counting(isPaused), shouldCancel);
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

    // The next read is held too, so that the stop below comes before the scan could end on its own.
    medium_.holdAt(held + 1);
    studio().toggleSurfacePause();
    EXPECT_TRUE(medium_.waitForReads(held + 1)) << "a resumed scan reads on";
    studio().cancelSurfaceScan();
    medium_.release();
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

// The read held is one of the block-by-block reads of the first failed read, long before that cell is finished:
// the live card already says what the scan knows.
TEST_P(EveryScanKindStopTests, TheLiveCardShowsTheFailingCellWhileItIsNarrowed) {
    testsupport::qtApplication();
    startHeldAt(GetParam(), heldReadOf(GetParam()));
    // What the scan said before this read was posted before it: it is let in without waiting.
    scheduler.waitAndRunPosted(std::chrono::milliseconds(0));
    SurfaceHeatMapCard card(studio());
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.resize(1020, 900);
    card.show();
    QStringList shown;
    for (const auto& drawing : testsupport::widgetDrawings(card)) {
        for (const auto& text : drawing.texts) shown << text.text;
    }
    medium_.release();
    studio().cancelSurfaceScan();
    finishScan();

    const auto said = shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.filter(QRegularExpression("^CRITICAL: 1 scanned cell")).size() == 1) << said;
    EXPECT_TRUE(shown.filter(QRegularExpression("^HEALTHY|ETA")).isEmpty()) << said;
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

// This machine's look at the size of a folder, held at one entry it walks until the test releases it, counting
// the times it found itself paused; the scans themselves are the fake scanner's.
class HeldWalkEngine final : public SurfaceScanEngine {
public:
    explicit HeldWalkEngine(std::shared_ptr<FakeSurfaceScanner> scans) : scans_(std::move(scans)) {}

    SurfaceScanSummary scanMountedVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                              std::int64_t maxFilesToSample, std::int64_t maxBytesPerFile,
                                              const Flag& isPaused, const Flag& shouldCancel,
                                              const ProgressHandler& onProgress) const override {
        return scans_->scanMountedVolumeFiles(rootPath, displayName, maxFilesToSample, maxBytesPerFile, isPaused,
                                              shouldCancel, onProgress);
    }
    SurfaceScanSummary scanDeepVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                           int gridCellCount, std::optional<std::uint64_t> maxTotalBytes,
                                           const Flag& isPaused, const Flag& shouldCancel,
                                           const ProgressHandler& onProgress) const override {
        return scans_->scanDeepVolumeFiles(rootPath, displayName, gridCellCount, maxTotalBytes, isPaused,
                                           shouldCancel, onProgress);
    }
    SurfaceScanSummary scanRawSource(const std::string& path, const std::string& displayName, SurfaceScanMode mode,
                                     int gridCellCount, double rangeStartPercent, double rangeEndPercent,
                                     const std::set<std::string>& bootWholeDiskIDs, const Flag& isPaused,
                                     const Flag& shouldCancel, const ProgressHandler& onProgress) const override {
        return scans_->scanRawSource(path, displayName, mode, gridCellCount, rangeStartPercent, rangeEndPercent,
                                     bootWholeDiskIDs, isPaused, shouldCancel, onProgress);
    }
    std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary, int passes,
                                                               const Flag& shouldCancel) const override {
        return scans_->reVerifyProblematicBlocks(summary, passes, shouldCancel);
    }
    bool holdsFilesToRead(const std::string& folder, std::uint64_t bytes, const Flag& isPaused,
                          const Flag& shouldCancel) const override {
        const Flag heldPause = [this, isPaused] {
            std::unique_lock lock(mutex_);
            if (++asked_ == heldAt_) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return !held_; });
            }
            const bool paused = isPaused();
            if (paused) ++pausedAnswers_;
            changed_.notify_all();
            return paused;
        };
        return real_.holdsFilesToRead(folder, bytes, heldPause, shouldCancel);
    }

    // Until the walk is held at entry `heldAt`; false when it never got there.
    bool waitUntilHeld() const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [this] { return held_; });
    }
    void release() const {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    bool waitForPausedAnswers(int count) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return pausedAnswers_ >= count; });
    }

private:
    static constexpr int heldAt_ = 40;
    std::shared_ptr<FakeSurfaceScanner> scans_;
    LatencySurfaceScanEngine real_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int asked_ = 0;
    mutable bool held_ = false;
    mutable int pausedAnswers_ = 0;
};

// Before a file scan of the boot drive the studio looks whether the home folder holds enough to read. A pause
// and a stop given while it walks the folder are obeyed between two entries: no folder is listed while paused
// or after the stop, and no scan starts.
TEST_F(StudioFixture, TheLookAtTheHomeFolderObeysPauseAndStop) {
    testsupport::TempDir home("drevon-home");
    std::vector<std::filesystem::path> folders;
    for (int i = 0; i < 200; ++i) {
        folders.push_back(home / ("d" + std::to_string(i)));
        std::filesystem::create_directories(folders.back());
        std::ofstream(folders.back() / "note") << "x";
    }
    const testsupport::ScopedEnv homeVariable("HOME", home.path().string());
    testsupport::FileOpens listings(folders);
    auto boot = makeDrive("disk0", "Internal SSD", {"/"});
    boot.physicalDisk.isInternal = true;
    boot.physicalDisk.containsBootVolume = true;
    inspection->setDrives({boot});
    auto scanning = services();
    const auto engine = std::make_shared<HeldWalkEngine>(surfaceScanner);
    scanning.surfaceScanner = engine;
    RedidIvuzuvViewModel studio(scheduler, scanning);
    studio.refreshAllDrives();
    runPosted();
    studio.setSelectedDriveID("disk0");
    studio.setSurfaceScanMode(SurfaceScanMode::volumeFiles);
    studio.startSurfaceScan();
    ASSERT_TRUE(engine->waitUntilHeld()) << "the walk never looked at its pause";
    EXPECT_FALSE(listings.take().empty()) << "the walk had listed no folder yet";

    studio.toggleSurfacePause();
    engine->release();
    ASSERT_TRUE(engine->waitForPausedAnswers(3));
    EXPECT_EQ(listings.take().size(), 0U) << "folders listed while paused";

    studio.cancelSurfaceScan();
    while (studio.isSurfaceScanning()) ASSERT_TRUE(scheduler.waitAndRunPosted()) << "the scan never ended";
    EXPECT_EQ(listings.take().size(), 0U) << "folders listed after the stop";
    EXPECT_TRUE(surfaceScanner->calls().empty());
    ASSERT_TRUE(studio.surfaceSummary());
    EXPECT_TRUE(studio.surfaceSummary()->wasCancelled);
    EXPECT_EQ(studio.surfaceSummary()->completedCells, 0);
    EXPECT_EQ(studio.toastMessage(), "Surface scan stopped by user.");
}

}  // namespace
}  // namespace drevon::app::testing
