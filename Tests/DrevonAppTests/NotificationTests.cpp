/*
 * Checks when the studio notifies about a drive, when it stays quiet, and how long a toast stays
 * up. The first test pins the signature text that identifies an alert state; the notification
 * tests then compare the identifiers of delivered notifications with such signatures. Where
 * degradation is expected, a test seeds a baseline at 90 health points, refreshes with changed
 * drives and reads what reached the notifier. The baseline has to come first, since degradation is
 * measured as a difference from it.
 */
#include <gtest/gtest.h>

#include "DrevonApp/ViewModels/DriveAlertSignatures.hpp"
#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

using namespace std::chrono_literals;

// healthDelta is signed and a fall is negative, so -7 means seven points lost.
DriveBaselineDelta degradation(std::int64_t newBadSectors, std::int64_t newKernelErrors, std::int64_t healthDelta) {
    DriveBaselineDelta delta;
    delta.newBadSectors = newBadSectors;
    delta.newKernelErrors = newKernelErrors;
    delta.healthDelta = healthDelta;
    return delta;
}

TEST(DriveAlertSignatureTests, SignaturesNameTheDriveAndWhatIsWrongWhateverTheWarningOrder) {
    auto drive = makeDrive("disk4", "Drive");
    drive.earlyFailureWarnings = {criticalWarning("wear"), criticalWarning("bad-sectors")};
    auto reordered = drive;
    std::swap(reordered.earlyFailureWarnings[0], reordered.earlyFailureWarnings[1]);
    // The ids come out sorted, bad-sectors before wear although wear was put in first, so a
    // reordered list yields the same signature.
    EXPECT_EQ(criticalAlertSignature(drive), "crit-disk4-bad-sectors,wear");
    EXPECT_EQ(criticalAlertSignature(reordered), criticalAlertSignature(drive));

    auto failing = makeDrive("disk4", "Drive");
    failing.healthGrade = DriveHealthGrade::failing;
    // A failing grade without warnings still has a signature; nothing follows its last hyphen.
    EXPECT_EQ(criticalAlertSignature(failing), "crit-disk4-");
    // The double hyphen is the separator followed by the minus sign of -7.
    EXPECT_EQ(degradationAlertSignature("disk4", degradation(3, 1, -7)), "deg-disk4-3-1--7");
}

// Drives whose baselines were taken at 90 health points without defects, then inspected as given.
class NotificationTests : public StudioFixture {
protected:
    static DriveDiagnosticReport drive(const std::string& id, std::int64_t health, std::uint64_t badSectors = 0,
                                       std::uint64_t pendingSectors = 0) {
        auto report = makeDrive(id, "Drive " + id);
        // A score of its own counters: a fall of an estimate of nothing read is no degradation.
        report.smartSource = SmartTelemetrySource::smartctlJSON;
        report.healthScore = health;
        report.mediaAndBadSectorCount = badSectors;
        report.pendingSectorCount = pendingSectors;
        return report;
    }

    void seedBaselines(const std::vector<std::string>& ids) {
        std::vector<DriveDiagnosticReport> healthy;
        for (const auto& id : ids) healthy.push_back(drive(id, 90));
        // A failed ASSERT leaves only this helper, so the failure is recorded while the calling
        // test runs on.
        ASSERT_FALSE(baselineStore->evaluateAndSeed(healthy, scheduler.wallNow()).writeError);
    }

    void refreshWith(std::vector<DriveDiagnosticReport> drives) {
        // The drives are replaced before the refresh so that this very inspection returns them.
        inspection->setDrives(std::move(drives));
        refresh();
    }

    // Keeps the order of delivery, so comparing with an expected list also checks the sequence and
    // that nothing extra was sent.
    std::vector<std::string> deliveredIdentifiers() const {
        std::vector<std::string> identifiers;
        for (const auto& delivered : notifier->delivered) identifiers.push_back(delivered.identifier);
        return identifiers;
    }
};

TEST_F(NotificationTests, OnlyAHealthFallOfFiveOrMoreOrGrowingDefectsAreNotified) {
    seedBaselines({"disk2", "disk3", "disk4", "disk5", "disk6"});
    // Against the baseline of 90, disk2 at 86 lost 4 points and stays quiet, while disk3 at 85
    // lost 5 and is notified. disk4 gained two bad sectors and disk5 one pending sector, each at
    // unchanged health. disk6 rose to 95, which is no degradation. The pending sector triggers a
    // notification but has no place in the signature, hence deg-disk5-0-0-0.
    refreshWith({drive("disk2", 86), drive("disk3", 85), drive("disk4", 90, 2), drive("disk5", 90, 0, 1),
                 drive("disk6", 95)});
    EXPECT_EQ(deliveredIdentifiers(),
              (std::vector<std::string>{"deg-disk3-0-0--5", "deg-disk4-2-0-0", "deg-disk5-0-0-0"}));
    EXPECT_EQ(notifier->delivered[1].title, "Drevon: Active Drive Degradation!");
    EXPECT_EQ(notifier->delivered[1].body,
              "Drive disk4 degraded since baseline (New Bad Sectors: +2, Kernel Errors: +0).");
    EXPECT_EQ(notifier->authorizationRequests, 1);
}

TEST_F(NotificationTests, EachStateIsNotifiedOncePerRunAndACriticalDriveIsNotCheckedForDegradation) {
    seedBaselines({"disk2", "disk3"});
    // Nine new bad sectors and a fall of 50 points would count as degradation too, yet only the
    // crit signature is expected for this drive.
    auto critical = drive("disk3", 40, 9);
    critical.earlyFailureWarnings = {criticalWarning("wear"), criticalWarning("bad-sectors")};
    refreshWith({drive("disk2", 90, 1), critical});
    // The same state again has the same signatures, so this refresh adds nothing to the list.
    refreshWith({drive("disk2", 90, 1), critical});
    std::swap(critical.earlyFailureWarnings[0], critical.earlyFailureWarnings[1]);
    // A second bad sector changes disk2's signature and notifies again; the swapped warnings leave
    // disk3's unchanged.
    refreshWith({drive("disk2", 90, 2), critical});
    EXPECT_EQ(deliveredIdentifiers(), (std::vector<std::string>{"deg-disk2-1-0-0", "crit-disk3-bad-sectors,wear",
                                                                "deg-disk2-2-0-0"}));
    EXPECT_EQ(notifier->delivered[1].title, "Drevon: Critical Disk Warning!");
    EXPECT_EQ(notifier->delivered[1].body,
              "Drive disk3 reported critical S.M.A.R.T. alerts. Back up important data immediately.");
    EXPECT_EQ(notifier->authorizationRequests, 1);
}

TEST_F(NotificationTests, WithNotificationsOffNothingIsRecordedAndSwitchingThemOnNotifiesWhatIsThere) {
    seedBaselines({"disk2"});
    SmartMonitorSettings quiet;
    quiet.notifyOnCriticalAlert = false;
    saveSettings(quiet);
    refreshWith({drive("disk2", 90, 1)});
    EXPECT_TRUE(notifier->delivered.empty());
    EXPECT_EQ(notifier->authorizationRequests, 0);
    // Permission is asked for when the setting is switched on, before there is anything to
    // deliver.
    saveSettings(SmartMonitorSettings());
    EXPECT_EQ(notifier->authorizationRequests, 1);
    // The drive has not changed since the quiet refresh. It is notified now only because its
    // signature was not recorded as sent while notifications were off.
    refresh();
    EXPECT_EQ(deliveredIdentifiers(), std::vector<std::string>{"deg-disk2-1-0-0"});
    EXPECT_EQ(notifier->authorizationRequests, 1);
}

TEST_F(NotificationTests, ABaselineResetRearmsOnlyThatDrivesDegradation) {
    // disk1 is a prefix of disk10, so rearming by a bare id prefix would wrongly notify disk10 a
    // second time.
    seedBaselines({"disk1", "disk10"});
    refreshWith({drive("disk1", 90, 1), drive("disk10", 90, 1)});
    auto& studio = viewModel();
    studio.setSelectedDriveID("disk1");
    studio.resetBaselineForSelectedDrive();
    EXPECT_EQ(studio.baselineDeltas().at("disk1").newBadSectors, 0);
    // The drive counts bad sectors but reports no kernel error counters: the toast promises only what can alert.
    EXPECT_EQ(studio.toastMessage(),
              "Baseline reset for Drive disk1. Future bad sectors will alert immediately; it reports no kernel error "
              "counts.");
    // The reset moved disk1's baseline to one bad sector, so two sectors are again a growth of 1.
    // That repeats the signature deg-disk1-1-0-0, which is delivered only because the reset forgot
    // it.
    refreshWith({drive("disk1", 90, 2), drive("disk10", 90, 1)});
    EXPECT_EQ(deliveredIdentifiers(),
              (std::vector<std::string>{"deg-disk1-1-0-0", "deg-disk10-1-0-0", "deg-disk1-1-0-0"}));
}

TEST_F(NotificationTests, ABaselineResetPromisesNoAlertForCountersTheDriveDoesNotReport) {
    auto silent = drive("disk3", 90);
    silent.smartSource = SmartTelemetrySource::diskutilBasic;  // nothing of its own read
    ASSERT_FALSE(silent.hasSectorCount());
    ASSERT_FALSE(silent.hasKernelErrorCounters());
    refreshWith({silent});
    auto& studio = viewModel();
    studio.setSelectedDriveID("disk3");
    studio.resetBaselineForSelectedDrive();
    EXPECT_EQ(studio.toastMessage(), "Baseline reset for Drive disk3. It reports no bad-sector or kernel error counts, "
                                     "so only a fall in health can alert.");
}

TEST_F(NotificationTests, TheToastHidesFourAndAHalfSecondsAfterTheLastCall) {
    auto& studio = viewModel();
    studio.showToast("Failed", true);
    scheduler.advance(2s);
    studio.showToast("Done", false);
    EXPECT_EQ(studio.toastMessage(), "Done");
    EXPECT_FALSE(studio.toastIsError());
    // The second toast came at 2 s, so it is due to go at 6.5 s. This step reaches 6.499 s and
    // passes 4.5 s, where the first toast's time ran out, without hiding the second.
    scheduler.advance(4499ms);
    EXPECT_EQ(studio.toastMessage(), "Done");
    scheduler.advance(1ms);
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
    EXPECT_FALSE(studio.toastIsError());
}

}  // namespace
}  // namespace drevon::app::testing
