/*
 * Checks which stored results are credited to which drive, and what the studio derives from the
 * selected drive. The first tests call the attribution and filter functions directly on hand-made
 * drives and records, whose identifiers and mount points are prefixes of one another so that a
 * plain prefix match would fail. The later ones go through the view model: drives are handed to
 * the fake inspection, a refresh brings them in, and only then are the derived values read.
 */
#include <gtest/gtest.h>

#include "DrevonApp/ViewModels/DriveEvidence.hpp"
#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

// disk0 holds the system at "/", disk1 a volume at /media/a, disk10 one at /media/a2.
std::vector<DriveDiagnosticReport> prefixTwins() {
    auto boot = makeDrive("disk0", "System", {"/"});
    boot.physicalDisk.containsBootVolume = true;
    return {boot, makeDrive("disk1", "One", {"/media/a"}), makeDrive("disk10", "Ten", {"/media/a2"})};
}

// A disk identifier matches when it is whole or followed by a partition suffix, so disk10s2 is not
// disk1's and disk1x is nobody's. A path goes to the deepest mount point that contains it:
// /media/a/sub lies under both / and /media/a, and disk1 wins. That is why the full drive list is
// passed along with the drive being asked about.
TEST(DriveEvidenceTests, AVerificationBelongsToTheDriveOfItsWholeIdentifierOrDeepestMountPoint) {
    const auto drives = prefixTwins();
    struct Case {
        std::string target;
        std::string owner;
    };
    const std::vector<Case> cases{
        {"disk1s1", "disk1"},      {"disk1s5", "disk1"},  {"/dev/disk1s3", "disk1"}, {"disk10s2", "disk10"},
        {"/media/a/sub", "disk1"}, {"/media/a", "disk1"}, {"/media/a2", "disk10"},   {"/home/u", "disk0"},
        {"disk1x", ""},
    };
    for (const auto& [target, owner] : cases) {
        VolumeVerifyReport report;
        report.targetIdentifier = target;
        // Asking each drive in turn also proves that no second drive claims the same report; an
        // empty owner means that all of them must decline.
        for (const auto& drive : drives) {
            const bool attributed = DriveEvidence::latestVerifyReport(drive, drives, {report}).has_value();
            EXPECT_EQ(attributed, drive.id == owner) << target << " on " << drive.id;
        }
    }
}

TEST(DriveEvidenceTests, TheNewestMatchingResultCountsAndAConsistencyCheckOfTheRootCountsOnlyInTheHomeFolder) {
    const auto drives = prefixTwins();
    // The reports carry no times here: the list order stands for age, newest first, and the first
    // one that matches is taken. The leading report of disk10 has to be skipped, not returned or
    // treated as the end of the search.
    VolumeVerifyReport older, newer, other;
    older.targetIdentifier = newer.targetIdentifier = "disk1s1";
    newer.volumeName = "newer";
    other.targetIdentifier = "disk10s1";
    EXPECT_EQ(DriveEvidence::latestVerifyReport(drives[1], drives, {other, newer, older})->volumeName, "newer");

    struct Case {
        std::string path;
        std::string owner;
    };
    // For the drive mounted at / being the deepest mount is not enough: /home/u/docs counts
    // because it is inside the home folder, while /opt/data is on the same volume and counts for
    // no drive. Other mount points need no such condition.
    for (const auto& [path, owner] : std::vector<Case>{{"/home/u/docs", "disk0"},
                                                       {"/opt/data", ""},
                                                       {"/media/a/x", "disk1"},
                                                       {"/media/a2/x", "disk10"}}) {
        DataConsistencyResult result;
        result.targetPath = path;
        for (const auto& drive : drives) {
            EXPECT_EQ(DriveEvidence::consistencyResultOf(drive, drives, result, "/home/u").has_value(),
                      drive.id == owner)
                << path << " on " << drive.id;
        }
    }
}

// Either the disk identifier or the drive key is enough for a match. The record with disk1 and an
// older key matches by identifier, the one with disk4 matches by key, since a drive may have been
// given another identifier since the scan. When both match, the earlier one in the list is
// returned; identifiers are compared whole, so disk10 never stands in for disk1.
TEST(DriveEvidenceTests, ASurfaceRecordCountsUnderItsDiskOrStableKeyButNotUnderALongerIdentifier) {
    const auto drives = prefixTwins();
    SurfaceScanRecord ofTen, renamedOne, ofOne;
    ofTen.diskID = "disk10";
    ofTen.driveKey = "sn:SN-disk10";
    renamedOne.diskID = "disk1";
    renamedOne.driveKey = "sn:older key";
    ofOne.diskID = "disk4";
    ofOne.driveKey = "sn:SN-disk1";
    EXPECT_EQ(DriveEvidence::latestSurfaceRecord(drives[1], {ofTen, renamedOne, ofOne})->driveKey, "sn:older key");
    EXPECT_EQ(DriveEvidence::latestSurfaceRecord(drives[1], {ofTen, ofOne})->diskID, "disk4");
    EXPECT_EQ(DriveEvidence::latestSurfaceRecord(drives[1], {ofTen}), std::nullopt);
}

// The query is searched for in both the code and the name. The warnings switch works on the
// severity and drops only the ok rows, so an advisory stays beside a warning.
TEST(DriveEvidenceTests, TheAttributeFilterTrimsAndIgnoresCaseAndKeepsEveryRowThatIsNotOk) {
    auto drive = makeDrive("disk2", "A");
    const auto attribute = [](std::string code, std::string name, SmartAttributeSeverity severity) {
        SmartAttributeItem item;
        item.code = std::move(code);
        item.nameEN = std::move(name);
        item.severity = severity;
        return item;
    };
    drive.attributes = {attribute("05", "Reallocated Sectors", SmartAttributeSeverity::warning),
                        attribute("09", "Power-On Hours", SmartAttributeSeverity::ok),
                        attribute("C5", "Pending Sectors", SmartAttributeSeverity::advisory)};
    const auto codes = [&](std::string_view query, bool warningsOnly) {
        std::vector<std::string> shown;
        for (const auto& item : DriveEvidence::filteredAttributes(drive, query, warningsOnly)) shown.push_back(item.code);
        return shown;
    };
    // A query of blanks is trimmed to nothing and then filters nothing out.
    EXPECT_EQ(codes("   ", false), (std::vector<std::string>{"05", "09", "C5"}));
    EXPECT_EQ(codes("  \n", true), (std::vector<std::string>{"05", "C5"}));
    EXPECT_EQ(codes(" SECTORS ", false), (std::vector<std::string>{"05", "C5"}));
    EXPECT_EQ(codes("c5", false), (std::vector<std::string>{"C5"}));
}

class DerivedViewsTests : public StudioFixture {};

// With no drive selected there is nothing to save a note under, so saving and clearing must return
// quietly, without a toast that would claim success or failure.
TEST_F(DerivedViewsTests, WithoutDrivesEveryDerivedViewIsEmptyAndNoteOperationsDoNothing) {
    auto& studio = viewModel();
    EXPECT_EQ(studio.selectedDriveBaselineDelta(), std::nullopt);
    EXPECT_EQ(studio.selectedDriveSurfaceDiff(), std::nullopt);
    EXPECT_EQ(studio.selectedDriveFaultIsolation(), std::nullopt);
    EXPECT_EQ(studio.selectedDriveEnduranceForecast(), std::nullopt);
    EXPECT_EQ(studio.activeBenchmarkVolume(), std::nullopt);
    EXPECT_TRUE(studio.filteredAttributes().empty());
    studio.saveDraftNoteForSelectedDrive();
    studio.clearNoteForSelectedDrive();
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
}

TEST_F(DerivedViewsTests, TheBenchVolumeIsTheChosenOneElseTheFirstWritableElseTheFirst) {
    auto drive = makeDrive("disk2", "A", {"/media/r", "/media/w"});
    drive.physicalDisk.volumes[0].isReadOnly = true;
    inspection->setDrives({drive});
    refresh();
    auto& studio = viewModel();
    // The chosen volume is read-only, yet it is kept: writability matters only when the choice has
    // to be made for the user.
    studio.setSelectedBenchmarkVolumeID("disk2s1");
    EXPECT_EQ(studio.activeBenchmarkVolume()->id, "disk2s1");
    // An identifier that no volume has falls back to the first writable one, disk2s2, as disk2s1
    // is read-only.
    studio.setSelectedBenchmarkVolumeID("disk9s9");
    EXPECT_EQ(studio.activeBenchmarkVolume()->id, "disk2s2");

    drive.physicalDisk.volumes[1].isReadOnly = true;
    // The list given to the inspection holds a copy of the drive, so the changed flag must be
    // handed over again and refreshed before the studio sees it. With no writable volume left, the
    // fallback is the first volume.
    inspection->setDrives({drive});
    refresh();
    studio.setSelectedBenchmarkVolumeID("disk9s9");
    EXPECT_EQ(studio.activeBenchmarkVolume()->id, "disk2s1");
}

// Wear of 10 % says nothing about the pace without the bytes that caused it, so there is no
// forecast until 50 TB written is known too.
TEST_F(DerivedViewsTests, TheEnduranceForecastNeedsBothWearAndBytesWritten) {
    auto worn = makeDrive("disk2", "A");
    worn.wearPercent = 10;
    inspection->setDrives({worn});
    refresh();
    EXPECT_EQ(viewModel().selectedDriveEnduranceForecast(), std::nullopt);
    worn.totalBytesWritten = 50e12;
    inspection->setDrives({worn});
    refresh();
    EXPECT_EQ(viewModel().selectedDriveEnduranceForecast()->currentWearPercent, 10);
}

TEST_F(DerivedViewsTests, ClearingANoteRemovesItAndEmptiesTheDrafts) {
    inspection->setDrives({makeDrive("disk2", "Archive")});
    refresh();
    auto& studio = viewModel();
    studio.setDraftNote("Backup", "Shelf", "Weekly");
    studio.saveDraftNoteForSelectedDrive();
    // Stops here if nothing was saved; otherwise the check after clearing would pass without
    // having removed anything.
    ASSERT_TRUE(studio.userNote(studio.driveReports().front()));
    studio.clearNoteForSelectedDrive();
    EXPECT_EQ(studio.userNote(studio.driveReports().front()), std::nullopt);
    // The joined text is empty only if all three drafts are.
    EXPECT_EQ(studio.draftLabelText() + studio.draftLocationText() + studio.draftNotesText(), "");
    EXPECT_EQ(studio.toastMessage(), "Cleared drive label & notes.");
    EXPECT_FALSE(studio.toastIsError());
}

}  // namespace
}  // namespace drevon::app::testing
