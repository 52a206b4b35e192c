// Starting, following, pausing and stopping surface scans from the view model, and what a scan leaves behind.
#include <gtest/gtest.h>

#include <stdexcept>

#include "DrevonAppTests/StudioFixture.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "HostPlatform/Paths.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"

namespace drevon::app::testing {
namespace {

using Mode = SurfaceScanMode;

// An internal drive mounted at "/" and flagged as holding the boot volume; the tests rely on both
// facts to see a raw scan switched to a file scan. Health starts at 100, so a verdict that wrongly
// reached this drive would show up as a lower score.
DriveDiagnosticReport bootDrive() {
    auto drive = makeDrive("disk0", "Internal SSD", {"/"});
    drive.physicalDisk.isInternal = true;
    drive.physicalDisk.containsBootVolume = true;
    drive.healthScore = 100;
    drive.healthGrade = DriveHealthGrade::excellent;
    return drive;
}

// The volume is called STICK while the drive is called USB Stick, so a message shows which of the
// two it took: the file scans below name the volume, the raw ones the drive. Passing {} gives a
// drive with no mounted volume, which leaves a file scan nothing to read.
DriveDiagnosticReport stick(std::vector<std::string> mountPoints = {"/media/stick"}) {
    auto drive = makeDrive("disk4", "USB Stick", mountPoints);
    for (auto& volume : drive.physicalDisk.volumes) volume.name = "STICK";
    drive.healthScore = 100;
    drive.healthGrade = DriveHealthGrade::excellent;
    return drive;
}

// Drives the view model against a fake scanner. A test hands over its drives, picks one, sets the
// mode, sets the fake's answer or failure, starts, and pumps posted work until the scan ends; then
// it reads the summary, toast, error text and records. The mode is set after studioWith(), because
// selecting a drive may choose a mode of its own. Work reaches the view model only when a test
// runs the posted tasks, so the states in between can be asserted without races.
class SurfaceScanWorkflowTests : public StudioFixture {
protected:
    // Refreshes with the drives and selects the one named.
    RedidIvuzuvViewModel& studioWith(std::vector<DriveDiagnosticReport> drives, const std::string& selected) {
        // The drives go in before the refresh that reads them, and the selection comes last so
        // that its ID names a listed drive. The returned reference is good until
        // destroyViewModel(), which is why loops that call it fetch a new one in each round.
        inspection->setDrives(std::move(drives));
        refresh();
        viewModel().setSelectedDriveID(selected);
        return viewModel();
    }

    // Returns at once when no scan runs. If no posted work arrives, the assertion fails instead of
    // looping forever, but it leaves only this helper: the calling test carries on with its own
    // checks.
    void finishScan() {
        while (viewModel().isSurfaceScanning()) ASSERT_TRUE(scheduler.waitAndRunPosted()) << "the scan never ended";
    }

    // Usable only while the current fake has seen a single scan. The count is checked with EXPECT
    // because ASSERT needs a void function; with no call at all, a default Call is returned, so
    // the caller's comparisons fail rather than reading the front of an empty vector.
    FakeSurfaceScanner::Call onlyCall() const {
        const auto calls = surfaceScanner->calls();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? FakeSurfaceScanner::Call{} : calls.front();
    }

    // Where a file scan of the boot drive is expected to begin, although that drive is mounted at
    // "/".
    std::string home() const { return host::paths::home().string(); }
};

TEST_F(SurfaceScanWorkflowTests, ARunningScanCanBePausedResumedAndStoppedAndASecondStartIsIgnored) {
    auto& studio = studioWith({stick()}, "disk4");
    studio.setSurfaceScanMode(Mode::quickZones);
    // Held, the scan stays unfinished, so the steps below can look at it while it runs. No release
    // follows: the cancel further down has to end it by itself.
    surfaceScanner->hold();
    studio.startSurfaceScan();
    EXPECT_TRUE(studio.isSurfaceScanning());
    EXPECT_EQ(studio.surfaceStageText(), "Opening USB Stick and preparing read-only block/file map…");
    ASSERT_TRUE(studio.surfaceSummary());
    // A summary is there before anything has been read: 256 untested cells that already carry the
    // target path. Views can draw the grid from the moment of the start.
    EXPECT_EQ(studio.surfaceSummary()->cellTiers, std::vector(256, SurfaceLatencyTier::untested));
    EXPECT_EQ(studio.surfaceSummary()->targetPath, "/dev/rdisk4");

    runPosted();  // the first progress
    EXPECT_EQ(studio.surfaceStageText(), "");
    EXPECT_EQ(studio.surfaceSummary()->completedCells, 1);

    // A different target makes the ignored start visible: had it been accepted, the fake would
    // have a second call. It is ignored silently, without a toast.
    studio.setSurfaceCustomPath("/srv/other.img");
    studio.startSurfaceScan();
    EXPECT_EQ(surfaceScanner->calls().size(), 1u);
    EXPECT_EQ(studio.toastMessage(), std::nullopt);

    // The view model shows the pause at once, while the scanner notices it later on its own side,
    // so the posted work has to run before sawPause() is checked.
    studio.toggleSurfacePause();
    EXPECT_TRUE(studio.isSurfacePaused());
    runPosted();  // the scanner's word that it waits
    EXPECT_TRUE(surfaceScanner->sawPause());
    studio.toggleSurfacePause();
    EXPECT_FALSE(studio.isSurfacePaused());
    // Paused once more so that the cancel meets a waiting scan. Cancelling has to lift the pause
    // as well, and the scan still has to come to its end.
    studio.toggleSurfacePause();
    studio.cancelSurfaceScan();
    EXPECT_FALSE(studio.isSurfacePaused());
    EXPECT_TRUE(studio.isSurfaceScanning());  // until the scanner returns
    finishScan();

    EXPECT_TRUE(studio.surfaceSummary()->wasCancelled);
    EXPECT_EQ(studio.toastMessage(), "Surface scan stopped by user.");
    EXPECT_FALSE(studio.toastIsError());
    // A stopped scan read only part of its range, so it leaves no record and does not move the
    // health score.
    EXPECT_TRUE(studio.surfaceScanRecords().empty());
    EXPECT_EQ(studio.driveReports().front().healthScore, 100);
    studio.toggleSurfacePause();  // nothing runs: nothing to pause
    EXPECT_FALSE(studio.isSurfacePaused());
}

// Quick and random-seek scans become a sampled file scan, linear and reverse ones the deep file
// scan, so the replacement keeps the thoroughness that was asked for. The boot disk is recognised
// by selection, by its raw path, and by a partition path with blanks around it.
TEST_F(SurfaceScanWorkflowTests, TheProtectedBootDiskIsReadThroughTheFilesOfItsOwnVolume) {
    struct Case {
        std::string name;
        std::string custom;
        Mode mode;
        std::string selected;
        Mode expectedMode;
        std::string expectedToast;
    };
    const std::string volumeToast =
        "The boot disk's raw device is protected; automatically switched to Zero-Root Volume File Surface scan.";
    const std::string deepToast = "The boot disk's raw device is protected; automatically switched to Zero-Root Deep "
                                  "Byte-by-Byte File Surface Scan.";
    const std::vector<Case> cases = {
        {"selected boot drive, quick", "", Mode::quickZones, "disk0", Mode::volumeFiles, volumeToast},
        {"selected boot drive, linear", "", Mode::fullLinear, "disk0", Mode::deepVolumeFiles, deepToast},
        {"selected boot drive, reverse", "", Mode::reverseLinear, "disk0", Mode::deepVolumeFiles, deepToast},
        // The boot disk named by path while another drive is selected: its own volume, never the selected one's.
        {"custom boot path", "/dev/rdisk0", Mode::quickZones, "disk4", Mode::volumeFiles, volumeToast},
        {"custom boot partition", " /dev/disk0s1 ", Mode::randomSeek, "disk4", Mode::volumeFiles, volumeToast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new view model and a new fake, so no toast or mode carries over and
        // onlyCall() counts this case alone. The fake is swapped while no view model exists,
        // before studioWith() asks for the next one.
        destroyViewModel();
        surfaceScanner = std::make_shared<FakeSurfaceScanner>();
        auto& studio = studioWith({bootDrive(), stick()}, c.selected);
        studio.setSurfaceCustomPath(c.custom);
        studio.setSurfaceScanMode(c.mode);
        studio.startSurfaceScan();
        // Mode and toast change within the start call itself, before any posted work has run.
        EXPECT_EQ(studio.surfaceScanMode(), c.expectedMode);
        EXPECT_EQ(studio.toastMessage(), c.expectedToast);
        finishScan();
        const auto call = onlyCall();
        EXPECT_EQ(call.kind, c.expectedMode == Mode::volumeFiles ? "files" : "deep");
        // In the custom-path cases disk4 is selected, yet the folder, the name and the record must
        // all belong to disk0. Falling back to the selected drive would read /media/stick and file
        // the result under the wrong disk.
        EXPECT_EQ(call.path, home());
        EXPECT_EQ(call.displayName, "Internal SSD");
        ASSERT_FALSE(studio.surfaceScanRecords().empty());
        EXPECT_EQ(studio.surfaceScanRecords().front().diskID, "disk0");
        // A scan that ends while the reason for its mode is on screen keeps the reason in view.
        EXPECT_EQ(studio.toastMessage(), c.expectedToast + " Surface scan complete — 0 bad sectors found.");
    }
    // One that ends after the reason was read says only how it ended.
    viewModel().setSurfaceScanMode(Mode::quickZones);
    // The view model of the last case is still in use, with " /dev/disk0s1 " as its target, so the
    // quick scan is switched to files again and shows volumeToast. Holding the scan leaves time
    // for that toast to expire.
    surfaceScanner->hold();
    viewModel().startSurfaceScan();
    EXPECT_EQ(viewModel().toastMessage(), volumeToast);
    // A minute outlasts the toast. With the reason gone from the screen, the outcome below stands
    // alone instead of being appended to it.
    scheduler.advance(std::chrono::minutes(1));
    EXPECT_EQ(viewModel().toastMessage(), std::nullopt);
    surfaceScanner->release();
    finishScan();
    EXPECT_EQ(viewModel().toastMessage(), "Surface scan complete — 0 bad sectors found.");
}

// A new account's home folder holds nothing to read: a file scan of the boot volume then reads the volume itself.
TEST_F(SurfaceScanWorkflowTests, AHomeFolderWithTooLittleToReadHasTheBootVolumeReadInstead) {
    // Both file modes are tried against a home folder with no files and one with too little, four
    // rounds in all. One fake serves them all, so calls are counted from the number before each
    // start.
    auto& studio = studioWith({bootDrive(), stick()}, "disk0");
    for (const auto mode : {Mode::volumeFiles, Mode::deepVolumeFiles}) {
        for (const bool empty : {true, false}) {
            SCOPED_TRACE(std::string(rawValue(mode)) + (empty ? " of an empty home" : " of a nearly empty home"));
            // Both sets are refilled in every round, since home() was put into one of them in the
            // round before. The stick's folder stays listed as empty for the last part of the
            // test.
            surfaceScanner->foldersWithoutFiles = {"/media/stick"};
            surfaceScanner->foldersWithLittle.clear();
            (empty ? surfaceScanner->foldersWithoutFiles : surfaceScanner->foldersWithLittle).insert(home());
            const auto before = surfaceScanner->calls().size();
            studio.setSurfaceScanMode(mode);
            studio.startSurfaceScan();
            finishScan();
            const auto calls = surfaceScanner->calls();
            // The start adds a single call and that call names "/": the home folder that was
            // passed over leaves no call and no error, and the summary shows the path that was
            // really read.
            ASSERT_EQ(calls.size(), before + 1);
            EXPECT_EQ(calls[before].path, "/");
            EXPECT_EQ(calls[before].mode, mode);
            EXPECT_EQ(studio.surfaceErrorText(), std::nullopt);
            ASSERT_TRUE(studio.surfaceSummary());
            EXPECT_EQ(studio.surfaceSummary()->targetPath, "/");
        }
    }
    // A home folder with enough in it is read itself.
    surfaceScanner->foldersWithLittle.clear();
    surfaceScanner->foldersWithoutFiles = {"/media/stick"};
    const auto read = surfaceScanner->calls().size();
    studio.setSurfaceScanMode(Mode::volumeFiles);
    studio.startSurfaceScan();
    finishScan();
    ASSERT_EQ(surfaceScanner->calls().size(), read + 1);
    EXPECT_EQ(surfaceScanner->calls()[read].path, home());
    // Any other volume with nothing to read says so.
    studio.setSelectedDriveID("disk4");
    studio.setSurfaceScanMode(Mode::volumeFiles);
    // The stick has no second place to look, so its one call ends in an error that names the mount
    // point.
    const auto before = surfaceScanner->calls().size();
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(surfaceScanner->calls().size(), before + 1);
    ASSERT_TRUE(studio.surfaceErrorText());
    EXPECT_TRUE(studio.surfaceErrorText()->starts_with("No readable files were found under /media/stick"))
        << *studio.surfaceErrorText();
}

TEST_F(SurfaceScanWorkflowTests, ABootDiskPathWithoutAMountedVolumeOfItsOwnIsRefused) {
    // Only the stick is listed, so disk0 is known as the boot disk but has no report that could
    // supply a mounted volume. The start is refused before the scanner is called.
    auto& studio = studioWith({stick()}, "disk4");
    studio.setSurfaceCustomPath("/dev/rdisk0");
    studio.setSurfaceScanMode(Mode::quickZones);
    studio.startSurfaceScan();
    EXPECT_FALSE(studio.isSurfaceScanning());
    EXPECT_TRUE(surfaceScanner->calls().empty());
    // The mode has already been switched when the missing volume is noticed, and it stays switched
    // after the refusal.
    EXPECT_EQ(studio.surfaceScanMode(), Mode::volumeFiles);
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_EQ(studio.surfaceErrorText(), studio.toastMessage());
    EXPECT_NE(studio.surfaceErrorText()->find("/dev/rdisk0"), std::string::npos);
}

TEST_F(SurfaceScanWorkflowTests, OnlyRawScansGetTheRangeClampedInsideTheDrive) {
    struct Case {
        double start, end;
        Mode mode;
        double expectedStart, expectedEnd;
    };
    // The start is held to 99 at most and the end to at least one percent above it. So 100 to 100
    // becomes 99 to 100, and the reversed 30 to 20 becomes 30 to 31; 10 to 60 is valid and passes
    // unchanged.
    for (const auto& c : std::vector<Case>{{100, 100, Mode::fullLinear, 99, 100},
                                           {30, 20, Mode::butterflySeek, 30, 31},
                                           {10, 60, Mode::quickZones, 10, 60}}) {
        destroyViewModel();
        surfaceScanner = std::make_shared<FakeSurfaceScanner>();
        auto& studio = studioWith({stick()}, "disk4");
        studio.setSurfaceRange(c.start, c.end);
        studio.setSurfaceScanMode(c.mode);
        studio.startSurfaceScan();
        // The summary shown before the first progress must already have the clamped range, not the
        // typed one; the call checked below must carry the same numbers.
        EXPECT_EQ(studio.surfaceSummary()->rangeStartPercent, c.expectedStart);
        EXPECT_EQ(studio.surfaceSummary()->rangeEndPercent, c.expectedEnd);
        finishScan();
        const auto call = onlyCall();
        EXPECT_EQ(call.kind, "raw");
        EXPECT_EQ(call.path, "/dev/rdisk4");
        EXPECT_EQ(call.mode, c.mode);
        EXPECT_EQ(call.gridCellCount, 256);
        EXPECT_EQ(call.rangeStartPercent, c.expectedStart);
        EXPECT_EQ(call.rangeEndPercent, c.expectedEnd);
        // The scanner is told which disk is the boot disk even though only the stick is listed
        // here.
        EXPECT_EQ(call.bootDiskIDs, std::set<std::string>{"disk0"});
    }
}

TEST_F(SurfaceScanWorkflowTests, AFinishedScanMergesItsVerdictRecordsItAndSaysWhatItFound) {
    auto& studio = studioWith({stick()}, "disk4");
    studio.setSurfaceScanMode(Mode::volumeFiles);
    // Three bad blocks are enough for the critical toast, and this one answer feeds the toast, the
    // health score and the record checked below.
    surfaceScanner->answer = FakeSurfaceScanner::completeScan(3);
    studio.startSurfaceScan();
    finishScan();
    const auto call = onlyCall();
    EXPECT_EQ(call.kind, "files");
    EXPECT_EQ(call.maxFilesToSample, 512);
    EXPECT_EQ(call.maxBytesPerFile, 2'097'152);

    EXPECT_EQ(studio.toastMessage(), "CRITICAL: 3 bad block(s) found on \u2068STICK\u2069!");  // the volume's name
    EXPECT_TRUE(studio.toastIsError());
    // value_or(100) makes a missing score fail too: the verdict has to leave a real number under
    // 100.
    EXPECT_LT(studio.driveReports().front().healthScore.value_or(100), 100);
    ASSERT_EQ(studio.surfaceScanRecords().size(), 1u);
    // The drive key is built from the serial number, so it can still match when the same drive
    // comes back under another disk ID; the ID of this scan is stored beside it.
    EXPECT_EQ(studio.surfaceScanRecords().front().driveKey, "sn:SN-disk4");
    EXPECT_EQ(studio.surfaceScanRecords().front().diskID, "disk4");
    // A second store reads the same folder, which proves that the record was written to disk and
    // is not merely held by the view model.
    EXPECT_EQ(SurfaceScanHistoryStore(historyFolder, 50).loadRecords().size(), 1u);
    EXPECT_FALSE(studio.surfaceErrorText());

    surfaceScanner->answer = FakeSurfaceScanner::completeScan(0);
    // The outcome is worded in the language set at that moment, and a clean scan is recorded just
    // as a bad one is.
    studio.setLanguage(vyra::VyraLanguage::tr);
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(studio.toastMessage(), "Yüzey taraması tamamlandı — 0 bozuk sektör bulundu.");
    EXPECT_FALSE(studio.toastIsError());
    EXPECT_EQ(studio.surfaceScanRecords().size(), 2u);
}

// A volume is named by whoever formatted it: "x<RLO>gpj.exe" would read "xexe.jpg" and turn the sentence around it.
TEST_F(SurfaceScanWorkflowTests, AFileScanThatReadTooLittleSaysHowLittleBeforeItCallsTheDriveHealthy) {
    auto& studio = studioWith({stick()}, "disk4");
    testsupport::TempDir folder{"surface-folder"};
    struct Case {
        Mode mode;
        std::uint64_t read;
        std::string verdictStart;
        std::string custom = "";
        std::optional<bool> wholeFolder = std::nullopt;
    };
    // Sizes are shown in decimal units, so 26'500 bytes read as 26.5 KB. That is too little to
    // vouch for a drive, while 64 * 1'048'576 bytes is enough for the plain verdict. Being read in
    // full removes the caveat only when a folder is the target: the last case sets the same flag
    // for the drive itself and keeps it.
    const std::vector<Case> cases{
        {Mode::volumeFiles, 26'500, "HEALTHY, BUT ONLY 26.5 KB READ: Zero bad sectors"},
        {Mode::volumeFiles, 64 * 1'048'576, "HEALTHY: Zero bad sectors"},
        {Mode::quickZones, 26'500, "HEALTHY: Zero bad sectors"},  // a raw scan covers the range it was given
        // A folder read in full says so; a drive's volume, even read in full through a folder, speaks for the drive.
        {Mode::volumeFiles, 26'500, "HEALTHY: Zero bad sectors or critical read delays — the whole folder was read",
         folder.path().string(), true},
        {Mode::volumeFiles, 26'500, "HEALTHY, BUT ONLY 26.5 KB READ: Zero bad sectors", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.mode)) + " " + std::to_string(c.read) + " " + c.custom);
        surfaceScanner->answer = FakeSurfaceScanner::completeScan(0);
        surfaceScanner->answer.scannedBytes = c.read;
        // Most cases leave this unset, which clears the value of the round before; otherwise a
        // folder's "read in full" could leak into the next answer.
        surfaceScanner->answer.readWholeFolder = c.wholeFolder;
        studio.setSurfaceCustomPath(c.custom);
        studio.setSurfaceScanMode(c.mode);
        studio.startSurfaceScan();
        finishScan();
        ASSERT_TRUE(studio.surfaceSummary());
        EXPECT_TRUE(studio.surfaceSummary()->surfaceVerdictEN().starts_with(c.verdictStart))
            << studio.surfaceSummary()->surfaceVerdictEN();
        // The toast opens with the verdict only when little was read. In the other cases it must
        // not begin with it, although the summary does; neither outcome counts as an error.
        const bool little = c.verdictStart.starts_with("HEALTHY, BUT");
        const auto toast = studio.toastMessage().value_or("");
        EXPECT_EQ(toast.starts_with(c.verdictStart), little) << toast;
        EXPECT_FALSE(studio.toastIsError());
    }
    // The last case left the custom path empty, so the drive is the target again and the caveat
    // has to appear, now in Turkish and with the same 26.5 KB.
    studio.setLanguage(vyra::VyraLanguage::tr);
    surfaceScanner->answer.scannedBytes = 26'500;
    surfaceScanner->answer.readWholeFolder.reset();
    studio.setSurfaceScanMode(Mode::volumeFiles);
    studio.startSurfaceScan();
    finishScan();
    const auto toast = studio.toastMessage().value_or("");
    EXPECT_TRUE(toast.starts_with("SAĞLIKLI, AMA YALNIZCA 26.5 KB OKUNDU")) << toast;
}

TEST_F(SurfaceScanWorkflowTests, TheOutcomeToastIsolatesTheScannedName) {
    struct Case {
        std::string name;
        std::string volumeName;
        vyra::VyraLanguage language;
        std::string expectedToast;
    };
    // The name stands between U+2068 and U+2069, which keep its writing direction from reaching
    // the sentence around it. A control such as U+202E is replaced by U+FFFD, while right-to-left
    // letters are ordinary text and stay as they are.
    const std::vector<Case> cases = {
        {"plain", "STICK", vyra::VyraLanguage::en, "CRITICAL: 3 bad block(s) found on \u2068STICK\u2069!"},
        {"reversing control", "x\u202Egpj.exe", vyra::VyraLanguage::en,
         "CRITICAL: 3 bad block(s) found on \u2068x\uFFFDgpj.exe\u2069!"},
        {"right-to-left letters, Turkish", "\u05D0\u05D1 1", vyra::VyraLanguage::tr,
         "KRİTİK: \u2068\u05D0\u05D1 1\u2069 üzerinde 3 bozuk sektör bulundu!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The changed drive reaches the view model through a new refresh. The view model itself is
        // kept between cases, so each one sets its language again.
        auto drive = stick();
        for (auto& volume : drive.physicalDisk.volumes) volume.name = c.volumeName;
        auto& studio = studioWith({drive}, "disk4");
        studio.setLanguage(c.language);
        studio.setSurfaceScanMode(Mode::volumeFiles);
        surfaceScanner->answer = FakeSurfaceScanner::completeScan(3);
        studio.startSurfaceScan();
        finishScan();
        EXPECT_EQ(studio.toastMessage(), c.expectedToast);
        EXPECT_TRUE(studio.toastIsError());
    }
}

TEST_F(SurfaceScanWorkflowTests, AScanWhoseDriveLeftTheListMeanwhileIsRecordedUnderTheDriveIDAlone) {
    auto& studio = studioWith({stick(), bootDrive()}, "disk4");
    studio.setSurfaceScanMode(Mode::quickZones);
    surfaceScanner->answer = FakeSurfaceScanner::completeScan(2);
    // The scan must still be running while the list changes, so it is held until the refresh has
    // been taken in.
    surfaceScanner->hold();
    studio.startSurfaceScan();
    inspection->setDrives({bootDrive()});  // a refresh no longer finds the drive; no removal was announced
    studio.refreshAllDrives();
    // Waits for the shorter list rather than for an idle queue, because the held scan is still
    // open.
    runPostedUntil([&] { return studio.driveReports().size() == 1; });
    surfaceScanner->release();
    finishScan();
    // The name was taken when the scan began, so it survives the loss of the drive's report. This
    // was a raw scan, hence the drive's name and not STICK.
    EXPECT_EQ(studio.toastMessage(), "CRITICAL: 2 bad block(s) found on \u2068USB Stick\u2069!");
    ASSERT_EQ(studio.surfaceScanRecords().size(), 1u);
    // Without a report there is no serial number to build the usual "sn:SN-disk4" key from, so the
    // disk ID serves as the key. The scan is still recorded rather than lost.
    EXPECT_EQ(studio.surfaceScanRecords().front().driveKey, "disk4");
    EXPECT_EQ(studio.surfaceScanRecords().front().diskID, "disk4");
    ASSERT_EQ(studio.driveReports().size(), 1u);
    EXPECT_EQ(studio.driveReports().front().healthScore, 100);  // the verdict went nowhere
}

TEST_F(SurfaceScanWorkflowTests, TheInspectedCellIsTheChosenSampleOfTheShownScanOnly) {
    auto& studio = studioWith({stick()}, "disk4");
    // A cell can be chosen before there is any scan; the lookup then gives nothing instead of
    // failing.
    studio.setSelectedSurfaceCellIndex(0);
    EXPECT_FALSE(studio.inspectedSurfaceSample()) << "no scan shown yet";

    auto summary = FakeSurfaceScanner::completeScan(0);
    // Cell 0 gets 2.5 ms and cell 1 gets 2.5 + 1 = 3.5 ms, so the latency alone tells which sample
    // came back.
    for (const std::int64_t index : {0, 1}) {
        SurfaceBlockSample sample;
        sample.index = index;
        sample.latencyMs = 2.5 + static_cast<double>(index);
        summary.cellSamples.push_back(sample);
    }
    surfaceScanner->answer = summary;
    studio.setSurfaceScanMode(Mode::volumeFiles);
    studio.startSurfaceScan();
    finishScan();

    // No choice, one below the first index and one past the last must all give nothing. The -99 in
    // the failure text only stands for "no index".
    const std::vector<std::pair<std::optional<std::int64_t>, std::optional<double>>> cases{
        {std::nullopt, std::nullopt}, {-1, std::nullopt}, {0, 2.5}, {1, 3.5}, {2, std::nullopt}};
    for (const auto& [index, latency] : cases) {
        studio.setSelectedSurfaceCellIndex(index);
        const auto sample = studio.inspectedSurfaceSample();
        EXPECT_EQ(sample ? std::optional(sample->latencyMs) : std::nullopt, latency) << index.value_or(-99);
    }
}

TEST_F(SurfaceScanWorkflowTests, ACustomTargetIsRecordedUnderItsPath) {
    testsupport::TempDir images{"surface-custom"};
    const auto image = images / "card.img";
    testsupport::writeFile(image, "data");
    auto& studio = studioWith({stick()}, "disk4");
    // The blanks and the newline have to be trimmed before the path is used: the scanner call, the
    // display name and the record are all compared with the bare path.
    studio.setSurfaceCustomPath("  " + image.string() + "\n");
    studio.setSurfaceScanMode(Mode::quickZones);
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(onlyCall().path, image.string());
    EXPECT_EQ(onlyCall().displayName, "card.img");
    ASSERT_EQ(studio.surfaceScanRecords().size(), 1u);
    // A custom target belongs to no drive, so its path serves as both key and disk ID, even with a
    // drive selected.
    EXPECT_EQ(studio.surfaceScanRecords().front().driveKey, image.string());
    EXPECT_EQ(studio.surfaceScanRecords().front().diskID, image.string());
    EXPECT_EQ(studio.driveReports().front().healthScore, 100);  // no drive's report is touched
}

// The comparison under a scan is with the earlier scans of what it scanned: an image has nothing to compare with
// the selected drive.
TEST_F(SurfaceScanWorkflowTests, TheComparisonIsWithTheShownTargetsOwnScans) {
    testsupport::TempDir images{"surface-compare"};
    const auto image = images / "card.img";
    testsupport::writeFile(image, "data");
    auto& studio = studioWith({stick()}, "disk4");
    studio.setSurfaceScanMode(Mode::quickZones);
    // Each call runs one scan to its end. An empty path scans the selected drive, any other the
    // image, so the order of calls below builds two separate histories.
    const auto scan = [&](const std::string& custom, std::int64_t badBlocks) {
        surfaceScanner->answer = FakeSurfaceScanner::completeScan(badBlocks);
        studio.setSurfaceCustomPath(custom);
        studio.startSurfaceScan();
        finishScan();
    };
    scan("", 0);
    scan("", 2);
    ASSERT_TRUE(studio.shownSurfaceScanDiff());
    // The newer count minus the older one: 2 - 0 = 2.
    EXPECT_EQ(studio.shownSurfaceScanDiff()->badBlockDelta, 2);

    scan(image.string(), 5);
    // The selected drive still has its own comparison while the image is shown; offering that one
    // under the image would compare two different things.
    EXPECT_TRUE(studio.selectedDriveSurfaceDiff());
    EXPECT_EQ(studio.shownSurfaceScanDiff(), std::nullopt) << "one scan of the image: nothing to compare with";
    scan(image.string(), 1);
    ASSERT_TRUE(studio.shownSurfaceScanDiff());
    // Measured against the image's own first scan: 1 - 5 = -4.
    EXPECT_EQ(studio.shownSurfaceScanDiff()->badBlockDelta, -4);

    scan("", 2);
    ASSERT_TRUE(studio.shownSurfaceScanDiff());
    // The drive's previous scan also found 2, so the difference is 0. Taking simply the latest
    // scan, the image's with 1, would give 1.
    EXPECT_EQ(studio.shownSurfaceScanDiff()->badBlockDelta, 0);
}

// The reason is said in the studio's language, not the process's, and follows a change of the studio's language.
TEST_F(SurfaceScanWorkflowTests, AFailedOpenRemovesThePlaceholderAndSaysWhy) {
    auto& studio = studioWith({stick()}, "disk4");
    studio.setLanguage(vyra::VyraLanguage::tr);
    studio.setSurfaceScanMode(Mode::quickZones);
    const pelorin::RawDeviceAccessError cancelled(pelorin::RawDeviceAccessError::UserCancelled{});
    // The fake fails with a typed error that carries a text for each language, and the
    // expectations below pick the one in use.
    surfaceScanner->failure = std::make_exception_ptr(cancelled);
    studio.startSurfaceScan();
    finishScan();
    // The placeholder from the start has to go, or an untested grid would stay on screen as if it
    // were a result.
    EXPECT_EQ(studio.surfaceSummary(), std::nullopt);
    EXPECT_EQ(studio.surfaceErrorText(), cancelled.description().tr);
    EXPECT_EQ(studio.toastMessage(), cancelled.description().tr);
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_TRUE(studio.surfaceScanRecords().empty());
    studio.setLanguage(vyra::VyraLanguage::en);
    // The stored reason is put into words again when the language changes; no new scan is needed.
    EXPECT_EQ(studio.surfaceErrorText(), cancelled.description().en);

    surfaceScanner->failure = nullptr;
    studio.startSurfaceScan();  // the next start clears the error at once
    EXPECT_EQ(studio.surfaceErrorText(), std::nullopt);
    finishScan();
}

TEST_F(SurfaceScanWorkflowTests, WithoutATargetTheStartSaysWhatToChoose) {
    // A raw mode could have used the drive's device path. A file mode needs a mounted volume, and
    // with none the start stops before the scanner is called.
    auto& studio = studioWith({stick({})}, "disk4");
    studio.setSurfaceScanMode(Mode::deepVolumeFiles);  // a file mode, and the drive has no mounted volume
    studio.startSurfaceScan();
    const std::string expected = "Select a drive, mounted volume, or disk image first.";
    EXPECT_EQ(studio.surfaceErrorText(), expected);
    EXPECT_EQ(studio.toastMessage(), expected);
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_FALSE(studio.isSurfaceScanning());
    EXPECT_TRUE(surfaceScanner->calls().empty());
}

TEST_F(SurfaceScanWorkflowTests, TheModeFollowsTheSelectedDrive) {
    auto& studio = studioWith({bootDrive(), stick({})}, "disk0");
    // Quick is set while the boot drive is selected. It survives the move to the stick, but coming
    // back to the boot drive fits the mode again and gives a file scan.
    studio.setSurfaceScanMode(Mode::quickZones);
    studio.setSelectedDriveID("disk4");
    EXPECT_EQ(studio.surfaceScanMode(), Mode::quickZones);
    studio.setSelectedDriveID("disk0");
    EXPECT_EQ(studio.surfaceScanMode(), Mode::volumeFiles);
    studio.setSelectedDriveID("disk4");  // external without a mounted volume: raw
    EXPECT_EQ(studio.surfaceScanMode(), Mode::quickZones);
}

TEST_F(SurfaceScanWorkflowTests, AModeChosenForADriveStaysThroughItsScansAndRefreshes) {
    // Internal but not the boot disk: it is fitted to a file scan by default, yet its device may
    // be read raw. A raw mode set by the user is therefore kept here, not switched as it would be
    // for the boot drive.
    auto internal = makeDrive("disk2", "Data SSD", {"/data"});
    internal.physicalDisk.isInternal = true;
    auto& studio = studioWith({bootDrive(), internal}, "disk2");
    EXPECT_EQ(studio.surfaceScanMode(), Mode::volumeFiles);  // fitted to the drive when it was picked
    studio.setSurfaceScanMode(Mode::quickZones);
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(onlyCall().kind, "raw");
    // A refresh renews the report of the same drive. It must not count as picking a drive, or the
    // chosen mode would fall back to files before the second scan.
    refresh();
    EXPECT_EQ(studio.surfaceScanMode(), Mode::quickZones);
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(surfaceScanner->calls().back().kind, "raw");
    // Another drive is fitted anew.
    studio.setSelectedDriveID("disk0");
    EXPECT_EQ(studio.surfaceScanMode(), Mode::volumeFiles);
}

TEST_F(SurfaceScanWorkflowTests, ATypedTargetKeepsItsModeThroughRefreshesAndDrivePicks) {
    testsupport::TempDir images{"surface-typed"};
    const auto image = images / "card.img";
    testsupport::writeFile(image, "data");
    auto& studio = studioWith({bootDrive()}, "disk0");
    // From here the target is the typed path and not the boot drive, so neither the refresh nor
    // the repeated pick below may change the mode to suit that drive.
    studio.setSurfaceCustomPath(image.string());
    studio.setSurfaceScanMode(Mode::fullLinear);
    refresh();  // the boot drive alone would be read through its files
    studio.setSelectedDriveID("disk0");
    EXPECT_EQ(studio.surfaceScanMode(), Mode::fullLinear);
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(onlyCall().kind, "raw");
    EXPECT_EQ(onlyCall().path, image.string());

    // A path of nothing but blanks counts as empty, so the next refresh fits the mode to the boot
    // drive again.
    studio.setSurfaceCustomPath(" \n");  // the drive is the target again
    refresh();
    EXPECT_EQ(studio.surfaceScanMode(), Mode::volumeFiles);
}

// Typed into the field, an image file is read raw as a picked one is: a file mode left from the drive gives way to
// the quick scan; a folder, or a path that is not there yet, keeps the mode.
TEST_F(SurfaceScanWorkflowTests, ATypedImageFileInAFileModeIsReadRaw) {
    testsupport::TempDir typed{"surface-typed-file"};
    const auto image = typed / "custom.img";
    testsupport::writeFile(image, "data");
    auto& studio = studioWith({stick()}, "disk4");
    for (const auto fileMode : {Mode::volumeFiles, Mode::deepVolumeFiles}) {
        // The path is cleared before the mode is set, because the round before left the image as
        // target and the quick mode in place.
        studio.setSurfaceCustomPath("");
        studio.setSurfaceScanMode(fileMode);
        studio.setSurfaceCustomPath(typed.path().string());
        EXPECT_EQ(studio.surfaceScanMode(), fileMode) << "a folder";
        // The name is cut one letter short, as it is while being typed. Switching on a path that
        // does not exist would lose the mode before the name is complete.
        studio.setSurfaceCustomPath((typed / "custom.im").string());
        EXPECT_EQ(studio.surfaceScanMode(), fileMode) << "a path that is not there";
        studio.setSurfaceCustomPath(" " + image.string() + "\n");
        EXPECT_EQ(studio.surfaceScanMode(), Mode::quickZones) << rawValue(fileMode);
    }
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(surfaceScanner->calls().back().kind, "raw");
    EXPECT_EQ(surfaceScanner->calls().back().path, image.string());
}

TEST_F(SurfaceScanWorkflowTests, APickedFolderIsReadByFilesAndAPickedFileRaw) {
    testsupport::TempDir picked{"surface-pick"};
    const auto image = picked / "disk.img";
    testsupport::writeFile(image, "data");
    auto& studio = studioWith({stick()}, "disk4");

    // With no chosen path the dialog counts as cancelled: the prompt was shown, and the target
    // stays empty.
    studio.pickCustomSurfaceTarget();  // cancelled
    EXPECT_EQ(studio.surfaceCustomPath(), "");
    EXPECT_EQ(desktop->openPrompts, std::vector<std::string>{"Select Target"});

    desktop->chosenPaths = {picked.path()};
    studio.pickCustomSurfaceTarget();
    EXPECT_EQ(studio.surfaceCustomPath(), picked.path().string());
    EXPECT_EQ(studio.surfaceScanMode(), Mode::volumeFiles);
    // The deep start takes its mode from the current one: after a folder it is the deep file scan,
    // after an image the full linear raw scan.
    studio.startDeepSurfaceScan();
    EXPECT_EQ(studio.surfaceScanMode(), Mode::deepVolumeFiles);
    finishScan();
    EXPECT_EQ(surfaceScanner->calls().back().kind, "deep");

    desktop->chosenPaths = {image};
    studio.pickCustomSurfaceTarget();
    EXPECT_EQ(studio.surfaceScanMode(), Mode::quickZones);
    studio.startDeepSurfaceScan();
    EXPECT_EQ(studio.surfaceScanMode(), Mode::fullLinear);
    finishScan();
    EXPECT_EQ(surfaceScanner->calls().back().kind, "raw");
    EXPECT_EQ(surfaceScanner->calls().back().path, image.string());
}

TEST_F(SurfaceScanWorkflowTests, AScanOfALinkedTargetReadsItRawOnlyAfterTheUserAgreed) {
    testsupport::TempDir linked{"surface-link"};
    const auto image = linked / "disk.img";
    testsupport::writeFile(image, "data");
    auto& studio = studioWith({stick()}, "disk4");
    // A target that came by link is marked as such until the user agrees to a raw read of it. The
    // mark alone decides whether a question is asked.
    studio.handleURLCommand(SmartURLCommand::openSurface(image.string()));
    ASSERT_TRUE(studio.surfaceCustomPathFromLink());

    studio.setSurfaceScanMode(Mode::volumeFiles);  // reading files needs nobody's rights
    studio.startSurfaceScan();
    finishScan();
    EXPECT_TRUE(confirmation->questions.empty());

    studio.setSurfaceScanMode(Mode::quickZones);
    // Declining starts nothing and leaves the mark in place, so the next raw start has to ask
    // again.
    confirmation->answer = false;
    studio.startSurfaceScan();
    EXPECT_FALSE(studio.isSurfaceScanning());
    ASSERT_EQ(confirmation->questions.size(), 1u);
    EXPECT_NE(confirmation->questions.front().find(image.string()), std::string::npos);
    // An image file this account reads needs no rights, and has no drive that stays mounted.
    EXPECT_NE(confirmation->questions.front().find("read raw, read-only, with your own rights"), std::string::npos)
        << confirmation->questions.front();
    EXPECT_EQ(confirmation->questions.front().find("administrator"), std::string::npos);
    // The one call is the file scan from before; the declined raw scan never reached the scanner.
    EXPECT_EQ(surfaceScanner->calls().size(), 1u);

    confirmation->answer = true;
    studio.startSurfaceScan();
    finishScan();
    EXPECT_EQ(surfaceScanner->calls().back().kind, "raw");
    EXPECT_FALSE(studio.surfaceCustomPathFromLink());
    studio.startSurfaceScan();  // agreed once: the target is the user's now
    finishScan();
    // One question was declined and one accepted. Agreeing clears the mark, so the third raw start
    // runs without asking.
    EXPECT_EQ(confirmation->questions.size(), 2u);
}

TEST_F(SurfaceScanWorkflowTests, RemovingTheScannedDriveStopsTheScanAndDropsWhatItStillReturns) {
    auto& studio = studioWith({stick(), bootDrive()}, "disk4");
    studio.setSurfaceScanMode(Mode::quickZones);
    surfaceScanner->cellsBeforeStop = 40;
    // The drive has to vanish while its scan is still open, so that the scan's ending comes after
    // the removal message.
    surfaceScanner->hold();
    studio.startSurfaceScan();
    studio.handleDiskDisappeared("disk4");
    EXPECT_EQ(studio.toastMessage(), "Drive removed: \u2068USB Stick\u2069 (/dev/disk4)");
    finishScan();
    // The ending of the stopped scan must not replace the removal message with its own, and
    // whatever it returns is not recorded.
    EXPECT_EQ(studio.toastMessage(), "Drive removed: \u2068USB Stick\u2069 (/dev/disk4)");
    EXPECT_TRUE(studio.surfaceScanRecords().empty());
    EXPECT_FALSE(studio.isSurfacePaused());
}

}  // namespace
}  // namespace drevon::app::testing
