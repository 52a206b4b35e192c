/*
 * Tests live sampling, the periodic check and the saving of settings on a simulated clock.
 * Advancing the scheduler starts what is due and running the posted work delivers its result, so a
 * test can look at the state between the two, while work is under way. The fixture loads two
 * drives, of which disk2 is the selected one at first.
 */
#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

using namespace std::chrono_literals;

class LiveIOAndPeriodicCheckTests : public StudioFixture {
protected:
    void SetUp() override {
        inspection->setDrives({makeDrive("disk2", "A"), makeDrive("disk3", "B")});
        refresh();
    }

    // One full second of sampling: the clock starts the sample, and the posted work brings it into
    // the trace.
    void tick() {
        scheduler.advance(1s);
        runPosted();
    }
};

// The start takes a sample at once and 60 more follow, so 61 compete for 45 places. The newest 45
// are those of seconds 16 to 60.
TEST_F(LiveIOAndPeriodicCheckTests, SamplingKeepsTheNewest45SamplesEachTaggedWithItsDrive) {
    auto& studio = viewModel();
    studio.startLiveIOMonitor();
    runPosted();
    for (int second = 1; second <= 60; ++second) {
        sampler->setReadMBps(second);
        tick();
    }
    ASSERT_EQ(studio.liveIOSamples().size(), RedidIvuzuvViewModel::liveSamplesKept);
    EXPECT_EQ(studio.liveIOSamples().front().sample.readMBps, 16);
    EXPECT_EQ(studio.liveIOSamples().back().sample.readMBps, 60);
    for (const auto& point : studio.liveIOSamples()) EXPECT_EQ(point.driveID, "disk2");

    studio.startLiveIOMonitor();  // already on: the trace stays
    EXPECT_EQ(studio.liveIOSamples().size(), RedidIvuzuvViewModel::liveSamplesKept);
}

TEST_F(LiveIOAndPeriodicCheckTests, ASampleOfThePreviouslySelectedDriveIsDropped) {
    auto& studio = viewModel();
    studio.startLiveIOMonitor();
    runPosted();
    scheduler.advance(1s);            // a sample of disk2 is under way…
    // Changing the drive empties the trace, and the sample still on its way must not slip back in
    // under the new drive.
    studio.setSelectedDriveID("disk3");  // …when the user picks another drive
    runPosted();
    EXPECT_TRUE(studio.liveIOSamples().empty());
    tick();
    ASSERT_EQ(studio.liveIOSamples().size(), 1u);
    EXPECT_EQ(studio.liveIOSamples().front().driveID, "disk3");
    // The second disk2 entry is the dropped sample: it was taken, but its result was not used.
    EXPECT_EQ(sampler->sampledDrives(), (std::vector<std::string>{"disk2", "disk2", "disk3"}));
}

TEST_F(LiveIOAndPeriodicCheckTests, LeavingTheHealthTabStopsSamplingAndKeepsTheTraceUntilTheNextStart) {
    auto& studio = viewModel();
    studio.startLiveIOMonitor();
    runPosted();
    tick();
    studio.setActiveTab(DrevonTab::surfaceScan);
    EXPECT_FALSE(studio.isLiveIOMonitorEnabled());
    EXPECT_EQ(studio.liveIOSamples().size(), 2u);
    // Ten seconds without a new sample show that the timer is off, not merely the flag.
    scheduler.advance(10s);
    EXPECT_EQ(sampler->sampledDrives().size(), 2u);
    studio.setActiveTab(DrevonTab::healthOverview);
    // Coming back to the tab does not resume sampling; it takes a new start, which also clears the
    // old trace.
    EXPECT_FALSE(studio.isLiveIOMonitorEnabled());
    studio.startLiveIOMonitor();
    EXPECT_TRUE(studio.liveIOSamples().empty());
    runPosted();
}

TEST_F(LiveIOAndPeriodicCheckTests, APeriodicIntervalBelowFiveMinutesCountsAsFive) {
    EXPECT_EQ(RedidIvuzuvViewModel::periodicCheckInterval(2), 300s);
    EXPECT_EQ(RedidIvuzuvViewModel::periodicCheckInterval(15), 900s);
    // The largest possible number of minutes would overflow when turned into seconds; the interval
    // must stay long and not wrap round to a short or negative one.
    EXPECT_GT(RedidIvuzuvViewModel::periodicCheckInterval(INT64_MAX), 24h * 365 * 100);

    SmartMonitorSettings settings;
    settings.enablePeriodicCheck = true;
    settings.periodicIntervalMinutes = 2;
    saveSettings(settings);
    const int before = inspection->inspections();
    auto& studio = viewModel();
    // Two rounds show that the timer repeats. At 299 seconds nothing may happen, one second later
    // the check is due.
    for (int check = 0; check < 2; ++check) {
        scheduler.advance(299s);
        EXPECT_FALSE(studio.isLoadingDrives()) << check;
        scheduler.advance(1s);
        EXPECT_TRUE(studio.isLoadingDrives()) << check;
        runPosted();
    }
    EXPECT_EQ(inspection->inspections(), before + 2);

    settings.enablePeriodicCheck = false;
    saveSettings(settings);
    scheduler.advance(1h);
    EXPECT_EQ(inspection->inspections(), before + 2);
}

TEST_F(LiveIOAndPeriodicCheckTests, SavingSettingsAppliesTheDockChoiceEveryTime) {
    auto& studio = viewModel();
    std::vector<bool> applied;
    studio.onHideDockIconChanged = [&](bool hide) { applied.push_back(hide); };
    SmartMonitorSettings settings;
    settings.hideDockIcon = true;
    saveSettings(settings);
    // Saving the same settings again still calls the handler; it is not skipped because nothing
    // changed.
    saveSettings(settings);
    EXPECT_EQ(applied, (std::vector<bool>{true, true}));
    EXPECT_EQ(settingsStore->load(), settings);
}

}  // namespace
}  // namespace drevon::app::testing
