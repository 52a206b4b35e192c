/*
 * Checks how a daily-write estimate becomes the what-if value, and how the studio's view model
 * derives its selection, fleet figures, editor drafts and drive reports from the inspected drives.
 * The fixture tests hand drives to the fake inspection, call refresh and then read the view model.
 * Nothing set on a drive reaches the view model before that refresh.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "DrevonApp/ViewModels/WhatIfDailyWrite.hpp"
#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

// The lower limit applies before rounding: 4.9 gives no value, although it would round to 5. From
// 5 up, the estimate goes to the nearest multiple of five and is then clamped: 7.4 rounds to 5 and
// is raised to 10, 12.5 lies halfway and goes up to 15, 47.4 goes down to 45. Infinity is clamped
// to 500 like any large number, while NaN counts as no estimate.
TEST(WhatIfDailyWriteTests, AnEstimateIsRoundedToFiveGigabytesWithinTenToFiveHundred) {
    const struct {
        std::optional<double> estimate;
        std::optional<double> value;
    } cases[] = {
        {std::nullopt, std::nullopt}, {3.2, std::nullopt}, {4.9, std::nullopt},
        {std::nan(""), std::nullopt},  {5, 10},             {7.4, 10},
        {12.5, 15},                    {47.4, 45},          {2000, 500},
        {std::numeric_limits<double>::infinity(), 500},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(whatIfDailyWriteFromEstimate(example.estimate), example.value)
            << (example.estimate ? *example.estimate : -1);
    }
}

class SelectionAndFleetTests : public StudioFixture {};

TEST_F(SelectionAndFleetTests, WithoutDrivesThereIsNoSelectionAndNoFleetFigure) {
    auto& studio = viewModel();
    EXPECT_EQ(studio.selectedDrive(), nullptr);
    // A missing figure is distinct from zero: no drives means no score and no temperature, while
    // the alert count is a true 0.
    EXPECT_EQ(studio.lowestHealthScore(), std::nullopt);
    EXPECT_EQ(studio.peakTemperatureCelsius(), std::nullopt);
    EXPECT_EQ(studio.totalCriticalAlertCount(), 0);
}

TEST_F(SelectionAndFleetTests, FleetFiguresSpanEveryDrive) {
    auto cool = makeDrive("disk2", "Cool");
    cool.smartSource = SmartTelemetrySource::smartctlJSON;  // a measured score, not an estimate
    cool.healthScore = 97;
    cool.temperatureCelsius = 31;
    cool.earlyFailureWarnings = {criticalWarning("a"), criticalWarning("b")};
    auto hot = makeDrive("disk3", "Hot");
    hot.temperatureCelsius = 58;
    auto mild = criticalWarning("d");
    mild.severity = SmartAttributeSeverity::warning;
    hot.earlyFailureWarnings = {criticalWarning("c"), mild};
    inspection->setDrives({cool, hot});
    refresh();
    auto& studio = viewModel();
    // Two alerts from disk2 and one from disk3. "d" has only warning severity and is not counted.
    EXPECT_EQ(studio.totalCriticalAlertCount(), 3);
    EXPECT_EQ(studio.lowestHealthScore(), 97);
    EXPECT_EQ(studio.peakTemperatureCelsius(), 58);
    studio.setSelectedDriveID("disk9");  // a stale id falls back to the first drive
    EXPECT_EQ(studio.selectedDrive()->id, "disk2");
}

TEST_F(SelectionAndFleetTests, TheEditorsFollowTheSelectedDrive) {
    auto first = makeDrive("disk2", "First", {"/media/ro", "/media/rw"});
    // The first volume cannot be written, so the benchmark must pass over it and choose the
    // second, disk2s2.
    first.physicalDisk.volumes[0].isReadOnly = true;
    first.estimatedDailyWriteGB = 12.5;
    auto second = makeDrive("disk3", "Second");  // no mounted volume, no estimate
    // Saved under the drive's stable key before the first refresh, so the drafts are filled from
    // the store when the drive is first selected.
    ASSERT_FALSE(labelStore->saveNote(DriveBaselineSnapshot::stableDriveKey(first), "Backup", "Shelf", "", {}).writeError);
    inspection->setDrives({first, second});
    refresh();
    auto& studio = viewModel();
    // The drive's estimate of 12.5 rounded to the nearest five, as in the table above.
    EXPECT_EQ(studio.whatIfDailyWriteGB(), 15);
    EXPECT_EQ(studio.selectedBenchmarkVolumeID(), "disk2s2");
    EXPECT_EQ(studio.draftLabelText(), "Backup");
    EXPECT_EQ(studio.draftLocationText(), "Shelf");

    studio.setDraftNote("Unsaved", "", "");
    // Reloading the note here would throw away what the user is typing.
    studio.setSelectedDriveID("disk2");  // the same drive again changes nothing
    EXPECT_EQ(studio.draftLabelText(), "Unsaved");

    studio.setSelectedDriveID("disk3");
    EXPECT_EQ(studio.whatIfDailyWriteGB(), 15);  // no estimate: the value stays
    EXPECT_EQ(studio.selectedBenchmarkVolumeID(), "disk2s2");  // the other drives' volumes stand in
    // Changing to another drive does replace the draft: disk3 has no note, so neither the unsaved
    // text nor disk2's label may carry over.
    EXPECT_EQ(studio.draftLabelText(), "");

    // With disk2 gone no mounted volume is left, so the choice must become empty rather than keep
    // the id of a vanished volume.
    studio.handleDiskDisappeared("disk2");
    EXPECT_EQ(studio.selectedBenchmarkVolumeID(), "");
}

// `drevon label` writes the same notes file while the studio runs: its next refresh reads the label.
TEST_F(SelectionAndFleetTests, ALabelSavedByAnotherProgramArrivesWithTheNextRefresh) {
    const auto drive = makeDrive("disk2", "First");
    inspection->setDrives({drive});
    refresh();
    auto& studio = viewModel();
    EXPECT_TRUE(studio.driveNotes().empty());
    const auto key = DriveBaselineSnapshot::stableDriveKey(drive);
    // A separate store object over the same folder plays the other program. The view model's own
    // store is not told of the write.
    ASSERT_FALSE(DriveLabelStore(folder.path()).saveNote(key, "Backup", "Shelf", "", {}).writeError);
    refresh();
    ASSERT_TRUE(studio.driveNotes().contains(key));
    EXPECT_EQ(studio.driveNotes().at(key).customLabel, "Backup");
    // The open editor follows as well, not just the map of notes. Nothing unsaved is in it here.
    EXPECT_EQ(studio.draftLabelText(), "Backup");
}

TEST_F(SelectionAndFleetTests, OnlyTheLatestSurfaceScanCountsInTheDrivesReport) {
    auto drive = makeDrive("disk2", "Disk");
    drive.healthScore = 100;
    drive.healthGrade = DriveHealthGrade::excellent;
    inspection->setDrives({drive});
    refresh();
    SurfaceScanSummary badScan;
    badScan.totalCells = 10;
    badScan.completedCells = 10;
    badScan.badBlockCount = 3;
    auto& studio = viewModel();
    studio.mergeSurfaceVerdict("disk2", badScan);
    // A copy, since the second merge may change the report in place and a reference would then
    // compare it with itself.
    const auto afterOne = studio.driveReports().front();
    studio.mergeSurfaceVerdict("disk2", badScan);
    const auto& afterTwo = studio.driveReports().front();
    EXPECT_EQ(afterTwo.healthScore, afterOne.healthScore);
    EXPECT_EQ(afterTwo.healthGrade, afterOne.healthGrade);
    EXPECT_EQ(afterTwo.earlyFailureWarnings, afterOne.earlyFailureWarnings);
    // Three, not six: the second scan's bad blocks replace the first's instead of adding to them.
    EXPECT_EQ(afterTwo.mediaAndBadSectorCount, 3u);
    // Shows that the first scan did lower the score from 100. Without this the equalities above
    // would also hold if scans had no effect, and a missing score fails here too.
    EXPECT_LT(afterOne.healthScore.value_or(100), 100);
}

}  // namespace
}  // namespace drevon::app::testing
