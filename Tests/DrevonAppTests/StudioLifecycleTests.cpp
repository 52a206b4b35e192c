/*
 * Checks what the view model holds right after its start and how it follows a language change made
 * outside it. The fixture's fakes for drive inspection, notifications and the scheduler stand in
 * for the machine, so work that would run later waits in the scheduler until the test runs it.
 */
#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::testing {
namespace {

class StudioLifecycleTests : public StudioFixture {};

TEST_F(StudioLifecycleTests, AFirstStartLoadsWithoutRefreshingArmingOrAskingAnything) {
    inspection->smartctl.reset();
    auto& studio = viewModel();
    EXPECT_FALSE(studio.isSmartctlInstalled());
    EXPECT_EQ(studio.smartctlPath(), std::nullopt);
    EXPECT_EQ(studio.settings(), SmartMonitorSettings());
    EXPECT_EQ(studio.activeTab(), DrevonTab::healthOverview);
    EXPECT_EQ(studio.whatIfDailyWriteGB(), 75.0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);  // no periodic check in the default settings
    EXPECT_EQ(inspection->inspections(), 0);
    EXPECT_EQ(notifier->authorizationRequests, 0);
}

TEST_F(StudioLifecycleTests, AStoredSmartctlAndPeriodicCheckAreFoundAtStart) {
    inspection->smartctl = "/usr/sbin/smartctl";
    SmartMonitorSettings stored;
    stored.enablePeriodicCheck = true;
    // A true result would mean the save failed, and the start would then find no periodic check to
    // arm.
    ASSERT_FALSE(settingsStore->save(stored));
    auto& studio = viewModel();
    EXPECT_EQ(studio.smartctlPath(), "/usr/sbin/smartctl");
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST_F(StudioLifecycleTests, ALanguageChangeElsewhereReachesTheViewModelOnItsThread) {
    inspection->setDrives({makeDrive("disk2", "A")});
    refresh();
    auto& studio = viewModel();
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::tr);
    EXPECT_EQ(studio.language(), vyra::VyraLanguage::en);  // not inside the notification
    scheduler.runReady();
    EXPECT_EQ(studio.language(), vyra::VyraLanguage::tr);
    studio.handleDiskDisappeared("disk2");
    // U+2068 and U+2069 isolate the drive's name, so its writing direction cannot reorder the
    // sentence around it.
    EXPECT_EQ(studio.toastMessage(), "Disk çıkarıldı: \u2068A\u2069 (/dev/disk2)");
    // The language is shared by the whole process; left Turkish, it would change the texts later
    // tests expect.
    vyra::VyraLanguage::setCurrent(vyra::VyraLanguage::en);
    scheduler.runReady();
    EXPECT_EQ(studio.language(), vyra::VyraLanguage::en);
}

}  // namespace
}  // namespace drevon::app::testing
