// The integrity tab's cards running this machine's engines on a real, loop-mounted ext4 volume: each is started
// from its card, shows its progress, and ends with its verdict, or is stopped from its card and leaves no scratch
// file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>

#include <QComboBox>

#include "DrevonApp/Views/CapacityIntegrityCard.hpp"
#include "DrevonApp/Views/DataConsistencyCard.hpp"
#include "DrevonApp/Views/FirstAidCard.hpp"
#include "DrevonApp/Views/FirstAidReportBlock.hpp"
#include "DrevonApp/Views/FirstAidVolumeRow.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegrityResultPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/IntegrityStatusSlot.hpp"
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"
#include "DrevonApp/Views/SelfTestCard.hpp"
#include "DrevonApp/Views/SelfTestReportPanel.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "Support/MountedImage.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace drevon::app::testing {
namespace {

namespace fs = std::filesystem;
// The image has to hold the largest set of test files, 8 files of 4 MiB or 32 MiB in all, as well
// as the scratch files of the capacity test and what ext4 keeps for itself.
constexpr std::int64_t imageMegabytes = 160;

// Gives each test a freshly made volume, a view model with the real engines and one drive that
// offers this volume. The members are declared in the order they depend on each other, folder,
// volume, view model, so they are also destroyed safely in reverse if TearDown does not get to it.
class IntegrityTabLoopMountTests : public StudioFixture {
protected:
    void SetUp() override {
        testsupport::qtApplication();
        volume_.emplace(dir_ / "scratch.img", dir_ / "mnt", imageMegabytes);
        // Mounting may not be possible on a machine, and the test is then skipped with the reason.
        // The skip returns from SetUp, so the view model is never made, but TearDown still runs
        // and has to cope with that.
        if (!volume_->mounted()) GTEST_SKIP() << volume_->failure();
        auto realServices = services();
        realServices.bench = IntegrityBenchEngines::standard();
        studio_.emplace(scheduler, realServices);
        auto drive = makeDrive("disk9", "Loop", {volume_->mountPoint().string()});
        // The name and file system are set before the drive is handed to the inspection, since the
        // refresh below reads it from there.
        drive.physicalDisk.volumes[0].name = "Scratch";
        drive.physicalDisk.volumes[0].fileSystem = ferrow::DiskFileSystemKind::linuxExt;
        inspection->setDrives({drive});
        studio_->refreshAllDrives();
        // The drives are loaded in the background. Without this wait a card could be built before
        // there is a volume to start on.
        runPostedUntil([&] { return !studio_->isLoadingDrives(); });
    }

    void TearDown() override {
        studio_.reset();  // waits for its workers before the volume goes
        if (volume_) {
            // A file still held open in the volume would keep it busy, so a failed unmount here
            // can also point to a worker that did not finish.
            EXPECT_TRUE(volume_->unmount());
        }
    }

    // Files of random bytes for the reading test.
    void writeFiles(int count, std::size_t bytes) {
        // The seed is fixed, so each run writes the same bytes, while the files still differ from
        // one another because the generator carries on between them.
        std::mt19937 random(11);
        std::string data(bytes, '\0');
        for (int i = 0; i < count; ++i) {
            for (auto& byte : data) byte = static_cast<char>(random());
            // The stream is a temporary and closes at the end of the statement, so each file is
            // written out before a test starts reading.
            std::ofstream(volume_->mountPoint() / ("file" + std::to_string(i) + ".bin"), std::ios::binary) << data;
        }
    }

    // What the test left in the volume besides the files it was given.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(volume_->mountPoint())) {
            const auto name = entry.path().filename().string();
            // ext4 makes lost+found itself, and writeFiles names its files with the prefix "file".
            // Anything else counts as left behind, so files added by a new helper need that prefix
            // too.
            if (name != "lost+found" && !name.starts_with("file")) found.push_back(name);
        }
        return found;
    }

    // Runs until the test ends, noting whether the card showed its progress on the way.
    template <class Card>
    bool runShowingProgress(Card& card, bool IntegrityBenchState::*running) {
        // The panel is hidden again once the run ends, so looking afterwards would prove nothing.
        // It is checked at each poll and the answer is kept once true. The member pointer chooses
        // which running flag ends the wait.
        bool sawProgress = false;
        runPostedUntil([&] {
            sawProgress = sawProgress || !card.progressPanel()->isHidden();
            return !(studio_->integrityBench().*running);
        });
        return sawProgress;
    }

    RedidIvuzuvViewModel& studio() { return *studio_; }

    testsupport::TempDir dir_{"integrity-loop"};
    std::optional<testsupport::MountedImage> volume_;
    std::optional<RedidIvuzuvViewModel> studio_;
};

TEST_F(IntegrityTabLoopMountTests, ConsistencyCheckReadsTheVolumesFilesTwiceAndPasses) {
    // 2 << 20 is 2 MiB, so the four files make 8 MiB for each of the two passes.
    writeFiles(4, 2 << 20);
    DataConsistencyCard card(studio());
    card.volumeRow()->startButton()->click();
    // The click must set the flag at once. If it did not, the wait below would end on its first
    // poll, before any work was done.
    ASSERT_TRUE(studio().integrityBench().isCheckingConsistency);
    EXPECT_TRUE(runShowingProgress(card, &IntegrityBenchState::isCheckingConsistency));

    const auto& result = studio().integrityBench().consistencyResult;
    ASSERT_TRUE(result) << studio().toastMessage().value_or("");
    EXPECT_TRUE(result->passed()) << result->verdictEN();
    // At least four, because the check picks its files from the volume itself and may count
    // others.
    EXPECT_GE(result->filesVerified, 4);
    EXPECT_FALSE(card.resultPanel()->isHidden());
    EXPECT_EQ(card.resultPanel()->color(), SmartVisualStyle::accent());
    EXPECT_TRUE(card.volumeRow()->stopButton()->isHidden());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(IntegrityTabLoopMountTests, AStoppedConsistencyCheckEndsRedAsStopped) {
    // 32 MiB instead of the 8 MiB of the passing test makes it unlikely that the check finishes
    // before the stop reaches it.
    writeFiles(8, 4 << 20);
    DataConsistencyCard card(studio());
    card.volumeRow()->startButton()->click();
    card.volumeRow()->stopButton()->click();
    runPostedUntil([&] { return !studio().integrityBench().isCheckingConsistency; });

    const auto& result = studio().integrityBench().consistencyResult;
    // A stopped check still leaves a result, marked as cancelled, and the card draws it in the red
    // of a failure. A cancelled capacity test leaves none.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->wasCancelled);
    EXPECT_EQ(card.resultPanel()->color(), (vyra::VyraColor{0.96, 0.26, 0.29, 1}));
}

TEST_F(IntegrityTabLoopMountTests, CapacityTestWritesVerifiesAndRemovesItsScratchFiles) {
    CapacityIntegrityCard card(studio());
    // A combo box sends activated only when a user picks an entry, not when its index is set by
    // code, so the signal is sent by hand. That the first entry means 32 is confirmed by the
    // tested size below.
    emit card.sizePicker()->popUp()->activated(0);  // 32 MiB
    card.volumeRow()->startButton()->click();
    ASSERT_TRUE(studio().integrityBench().isVerifyingCapacity);
    EXPECT_TRUE(runShowingProgress(card, &IntegrityBenchState::isVerifyingCapacity));

    const auto& result = studio().integrityBench().capacityResult;
    ASSERT_TRUE(result) << studio().toastMessage().value_or("");
    EXPECT_TRUE(result->passed) << result->verdictEN;
    EXPECT_EQ(result->testedMegabytes, 32);
    EXPECT_EQ(card.resultPanel()->symbol(), "checkmark.shield.fill");
    // The engine fills the volume with its own files and has to remove them before the running
    // flag clears, as the folder is read right after the wait.
    EXPECT_TRUE(leftovers().empty());
}

// Both clicks come before any posted task is run, so the stop arrives as early as it can. The
// cancellation is reported as an error toast and not as a result, which is why the panel stays
// hidden.
TEST_F(IntegrityTabLoopMountTests, ACancelledCapacityTestShowsNoResultAndLeavesNothingBehind) {
    CapacityIntegrityCard card(studio());
    card.volumeRow()->startButton()->click();
    card.volumeRow()->stopButton()->click();
    runPostedUntil([&] { return !studio().integrityBench().isVerifyingCapacity; });

    EXPECT_FALSE(studio().integrityBench().capacityResult);
    EXPECT_TRUE(card.resultPanel()->isHidden());
    EXPECT_TRUE(studio().toastIsError());
    EXPECT_EQ(studio().toastMessage(), "Capacity integrity test cancelled (temporary test files removed).");
    // The start button must come back, or the card could not be used again after a cancellation.
    EXPECT_FALSE(card.volumeRow()->startButton()->isHidden());
    EXPECT_TRUE(leftovers().empty());
}

// A volume mounted read-write gets no full pass: what its file system recorded is read, and the card says a full
// check needs it unmounted, never PASSED.
TEST_F(IntegrityTabLoopMountTests, FirstAidReadsWhatAVolumeMountedReadWriteRecorded) {
    FirstAidCard card(studio());
    // The drive has one volume and so one row. The assertion also guards the index on the next
    // line.
    ASSERT_EQ(card.volumeRows().size(), 1u);
    card.volumeRows()[0]->verifyButton()->click();
    ASSERT_TRUE(studio().integrityBench().isVerifyingVolume);
    EXPECT_FALSE(card.statusBox()->isHidden());
    // The check lists the machine's disks and reads the volume: on a loaded machine that takes its time.
    runPostedUntil([&] { return !studio().integrityBench().isVerifyingVolume; });

    ASSERT_EQ(studio().integrityBench().verifyReports.size(), 1u);
    const auto& report = studio().integrityBench().verifyReports.front();
    // Not passed alone would read as issues found. The reason set beside it is what turns the
    // verdict into NOT CHECKED.
    EXPECT_FALSE(report.passed);
    ASSERT_TRUE(report.notCheckedReason) << report.summaryEN << "\n" << report.rawOutput;
    EXPECT_NE(report.notCheckedReason->find("mounted read-write, and a full check needs it unmounted"),
              std::string::npos)
        << *report.notCheckedReason;
    // The raw output carries the error count that the file system keeps, and on a volume just made
    // it is zero. This shows that the record was really read and not just the check refused.
    EXPECT_NE(report.rawOutput.find("FS Error count: 0"), std::string::npos) << report.rawOutput;
    ASSERT_EQ(card.reportBlocks().size(), 1u);
    EXPECT_EQ(card.reportBlocks()[0]->verdictText().toStdString(), "NOT CHECKED");
}

TEST_F(IntegrityTabLoopMountTests, ExtendedSelfTestProbesAndVerifiesTheDrivesVolume) {
    writeFiles(4, 1 << 20);
    SelfTestCard card(studio());
    card.extendedButton()->click();
    ASSERT_TRUE(studio().integrityBench().isRunningSelfTest);
    EXPECT_FALSE(card.statusBox()->isHidden());
    EXPECT_FALSE(card.stopButton()->isHidden());
    runPostedUntil([&] { return !studio().integrityBench().isRunningSelfTest; });

    ASSERT_EQ(studio().integrityBench().selfTestReports.size(), 1u);
    const auto& report = studio().integrityBench().selfTestReports.front();
    std::vector<std::string> stages;
    // The ids are collected for the search below, and each stage must have passed. A skipped stage
    // can count as passed too, so this loop does not prove that every stage ran.
    for (const auto& stage : report.stages) {
        stages.push_back(stage.id);
        EXPECT_TRUE(stage.passed) << stage.id << ": " << stage.detailEN;
    }
    // The extended test has to include both the reading of files and the check of the file system.
    // Only their presence is tested, so other stages may be added around them.
    EXPECT_NE(std::ranges::find(stages, "surface-probe"), stages.end());
    EXPECT_NE(std::ranges::find(stages, "fs-verify"), stages.end());
    EXPECT_TRUE(card.statusBox()->isHidden());
    EXPECT_FALSE(card.reportPanel()->isHidden());
    // The panel draws one line for each stage, so a stage that was dropped from the card would
    // show up as a difference here.
    EXPECT_EQ(card.reportPanel()->stageLineCount(), static_cast<int>(report.stages.size()));
}

// A stop does not discard the report: one is still filed, with the stages reached by then. How
// many those are depends on timing, so the test only demands that the later file system stage is
// missing, which also holds for an empty list.
TEST_F(IntegrityTabLoopMountTests, AStoppedSelfTestEndsWithoutItsLaterStages) {
    writeFiles(4, 1 << 20);
    SelfTestCard card(studio());
    card.extendedButton()->click();
    card.stopButton()->click();
    runPostedUntil([&] { return !studio().integrityBench().isRunningSelfTest; });

    ASSERT_EQ(studio().integrityBench().selfTestReports.size(), 1u);
    for (const auto& stage : studio().integrityBench().selfTestReports.front().stages) EXPECT_NE(stage.id, "fs-verify");
    EXPECT_FALSE(card.extendedButton()->isHidden());
}

}  // namespace
}  // namespace drevon::app::testing
