#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

#include "DrevonAppTests/StudioFixture.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace drevon::app::testing {
namespace {

using namespace std::chrono_literals;

// Stands in for the desktop's handler look-up: each call says it began, then holds until the test lets it answer.
// The bounds only keep a broken build from hanging; no step waits for a clock.
struct HeldLookup {
    std::counting_semaphore<> began{0};
    std::counting_semaphore<> answer{0};
    std::atomic<bool> installed{false};
    std::atomic<bool> heldTooLong{false};

    bool operator()() {
        began.release();
        if (!answer.try_acquire_for(1min)) heldTooLong = true;
        return installed.load();
    }
};

class PelorinHandlerWatchTests : public StudioFixture {};

// The desktop's lists name a Pelorin handler while the studio's own look-up of them is held.
class HandlerListedWhileHeld : public PelorinHandlerWatchTests {
protected:
    void SetUp() override {
        PelorinHandlerWatchTests::SetUp();
        testsupport::writeFile(desktopFolder / "applications/pelorin.desktop",
                               "[Desktop Entry]\nType=Application\nName=Pelorin\nExec=/bin/true %u\n"
                               "MimeType=x-scheme-handler/pelorin;\n");
        ASSERT_TRUE(desktopTakesPelorinLinks()) << "the lists name no handler";
        pelorinHandlerLookup = [held = held_] { return (*held)(); };
    }

    testsupport::TempDir desktopFolder{"drevon-handler-lists"};
    const testsupport::ScopedEnv dataDirs{"XDG_DATA_DIRS", desktopFolder.path().string()};
    std::shared_ptr<HeldLookup> held_ = std::make_shared<HeldLookup>();
    HeldLookup& lookup = *held_;
};

// The studio asks the desktop once, off the main thread: while the look-up is held, a refresh and a drive switch
// go through on the main thread, and the buttons do not offer Pelorin before an answer says so. A list written
// afterwards in a folder the desktop reads brings a new answer, so a handler removed leaves no Pelorin button.
TEST_F(PelorinHandlerWatchTests, TheMainThreadNeverWaitsForTheLookupAndAChangedListBringsANewAnswer) {
    testsupport::TempDir desktopFolder("drevon-handler-lists");
    std::filesystem::create_directories(desktopFolder / "applications");
    // Shared with the studio, whose workers may still hold it when a failed step ends the test.
    const auto held = std::make_shared<HeldLookup>();
    auto& lookup = *held;
    pelorinHandlerLookup = [held] { return (*held)(); };
    pelorinHandlerFolders = {desktopFolder.path(), desktopFolder / "applications"};
    inspection->setDrives({makeDrive("disk4", "Failing HDD"), makeDrive("disk5", "Backup SSD")});
    int answers = 0;
    QObject::connect(&viewModel(), &RedidIvuzuvViewModel::rescueToolChanged, [&] { ++answers; });
    ASSERT_TRUE(lookup.began.try_acquire_for(1min)) << "nothing asked the desktop";

    refresh();
    viewModel().setSelectedDriveID("disk5");
    EXPECT_EQ(viewModel().selectedDriveID(), "disk5");
    EXPECT_FALSE(viewModel().pelorinTakesLinks()) << "offered before the desktop answered";

    lookup.installed = true;
    lookup.answer.release();
    runPostedUntil([&] { return viewModel().pelorinTakesLinks(); });
    EXPECT_EQ(answers, 1);

    // The handler's entry goes; the lists say so.
    lookup.installed = false;
    testsupport::writeFile(desktopFolder / "mimeapps.list", "[Default Applications]\n");
    ASSERT_TRUE(lookup.began.try_acquire_for(1min)) << "a changed list was not noticed";
    lookup.answer.release(16);  // every look-up the change reports start answers at once
    runPostedUntil([&] { return !viewModel().pelorinTakesLinks(); });
    EXPECT_EQ(answers, 2);
    EXPECT_FALSE(lookup.heldTooLong) << "the main thread waited for the look-up";
}

// The fault card's advice names the tool of the studio's own answer: the analysis, run on the main thread, reads
// nothing of the desktop's lists itself. While the look-up is held those lists already name a handler, and the
// advice still gives the ddrescue steps the studio knows of; the answer brings Pelorin.
TEST_F(HandlerListedWhileHeld, TheFaultAnalysisNamesTheToolOfTheStudiosAnswerAndReadsNoListItself) {
    const testsupport::OnRecordedMac machine;  // where disk4 is a device of its own, so the steps are given
    auto failing = makeDrive("disk4", "Failing HDD");
    failing.smartSource = SmartTelemetrySource::nativeIOKitATA;
    failing.mediaAndBadSectorCount = 7;
    inspection->setDrives({failing});
    viewModel();
    ASSERT_TRUE(lookup.began.try_acquire_for(1min)) << "nothing asked the desktop";
    refresh();

    const auto nextStep = [&] {
        const auto analysis = viewModel().selectedDriveFaultIsolation();
        EXPECT_EQ(analysis ? analysis->primaryCauseDomain : std::nullopt, FaultDomainKind::mediaSurface);
        return analysis ? analysis->recommendedNextStepEN : std::string();
    };
    EXPECT_EQ(nextStep().find("Pelorin"), std::string::npos) << nextStep();
    EXPECT_NE(nextStep().find(" scan disk4 --mapfile-out disk4.map"), std::string::npos) << nextStep();

    lookup.installed = true;
    lookup.answer.release();
    runPostedUntil([&] { return viewModel().pelorinTakesLinks(); });
    EXPECT_NE(nextStep().find("with Pelorin"), std::string::npos) << nextStep();
    EXPECT_FALSE(lookup.heldTooLong);
}

// A surface scan's bad blocks, merged on the main thread when the scan ends, are told with the clone advice of the
// studio's own answer: while the look-up is held the lists already name a handler, yet the scan still merges and
// its alert advises GNU ddrescue; once the answer says so, the next scan's alert names Pelorin.
TEST_F(HandlerListedWhileHeld, AScansBadBlocksMergeWithTheToolOfTheStudiosAnswerWhileTheLookupIsHeld) {
    inspection->setDrives({makeDrive("disk4", "Failing HDD")});
    auto& studio = viewModel();
    ASSERT_TRUE(lookup.began.try_acquire_for(1min)) << "nothing asked the desktop";
    refresh();
    studio.setSurfaceScanMode(SurfaceScanMode::quickZones);
    const auto scanAdvice = [&] {
        surfaceScanner->answer = FakeSurfaceScanner::completeScan(2);
        studio.startSurfaceScan();
        while (studio.isSurfaceScanning()) EXPECT_TRUE(scheduler.waitAndRunPosted());
        const auto& alerts = studio.driveReports().front().earlyFailureWarnings;
        EXPECT_FALSE(alerts.empty() || alerts.front().id != "surface-bad-sectors") << "the scan was not merged";
        return alerts.empty() ? std::string() : alerts.front().actionEN;
    };

    const auto whileHeld = scanAdvice();
    EXPECT_EQ(whileHeld.find("Pelorin"), std::string::npos) << whileHeld;
    EXPECT_NE(whileHeld.find("with GNU ddrescue"), std::string::npos) << whileHeld;

    lookup.installed = true;
    lookup.answer.release();
    runPostedUntil([&] { return studio.pelorinTakesLinks(); });
    EXPECT_EQ(scanAdvice(), "Stop writing immediately and recover/clone important data with Pelorin.");
    EXPECT_FALSE(lookup.heldTooLong) << "the main thread waited for the look-up";
}

}  // namespace
}  // namespace drevon::app::testing
