// The files, clipboard text and block re-reads the studio makes of the surface scan it shows.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include "DrevonAppTests/StudioFixture.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Services/DrevonToolPath.hpp"
#include "DrevonCore/Services/DriveDataFolder.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon::app::testing {
namespace {

// A raw scan whose problematic blocks lie in files: two in one file, one in another, one in none.
SurfaceScanSummary scanWithAffectedFiles() {
    // The first problematic block lies in b.jpg and the next two in notes.txt, while the fourth
    // keeps the path the fake gave it. The files thus come up in another order than the one the
    // copy test expects, where notes.txt leads.
    auto summary = FakeSurfaceScanner::completeScan(4);
    summary.problematicBlocks[0].filePath = "/media/stick/photos/b.jpg";
    summary.problematicBlocks[1].filePath = "/media/stick/notes.txt";
    summary.problematicBlocks[2].filePath = "/media/stick/notes.txt";
    return summary;
}

// Stands for one block read again: three passes, matching the pass count the studio asks for and
// the "3×" of its toast. Only the verdict decides whether the toast counts it as permanent or
// transient.
BlockReVerifyResult reVerified(std::int64_t index, bool permanent) {
    BlockReVerifyResult result;
    result.sample.index = index;
    result.passesRun = 3;
    result.isConfirmedPermanentFault = permanent;
    return result;
}

// The tests steer the studio through the fixture's fakes: `inspection` supplies the drives,
// `surfaceScanner` the results, and `desktop` records save requests, copied texts and revealed
// files. Work posted to `scheduler` has to be run by the test before its outcome shows.
class SurfaceExportTests : public StudioFixture {
protected:
    // A finished raw scan of the stick with the answer given, now shown.
    RedidIvuzuvViewModel& studioAfterScan(SurfaceScanSummary answer) {
        inspection->setDrives({makeDrive("disk4", "USB Stick", {"/media/stick"})});
        refresh();
        auto& studio = viewModel();
        studio.setSurfaceScanMode(SurfaceScanMode::quickZones);
        // The answer has to be in place before the scan starts, as the scan reports whatever the
        // fake holds.
        surfaceScanner->answer = std::move(answer);
        // Starting returns while the scan is still under way. The loop below runs the posted work
        // until the studio says the scan is over, so callers can read its summary at once.
        studio.startSurfaceScan();
        while (studio.isSurfaceScanning()) EXPECT_TRUE(scheduler.waitAndRunPosted());
        return studio;
    }
};

TEST_F(SurfaceExportTests, WithoutAScanNothingIsAskedOrSaid) {
    auto& studio = viewModel();
    studio.exportSurfaceCSV();
    studio.exportSurfaceDDRescueMapfile();
    studio.exportAffectedSurfaceFilesManifest();
    studio.copyAffectedSurfaceFiles();
    studio.reVerifyProblematicSurfaceBlocks();
    EXPECT_TRUE(desktop->saveRequests.empty());
    EXPECT_TRUE(desktop->copiedTexts.empty());
    EXPECT_FALSE(studio.isReVerifyingBlocks());
    // No toast at all, not even an error: without a scan these calls are silent, unlike a map
    // export from a file scan, which gives an error.
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
}

// Where no application takes pelorin:// links the clone buttons put GNU ddrescue's commands on the clipboard: the
// scan's own map kept in the studio's data folder and named in them, or, with no raw scan to lean on, a scan that
// writes one first.
TEST_F(SurfaceExportTests, TheDDRescueCommandsNameTheScannedDeviceAndTheScansMap) {
    const testsupport::OnRecordedMac machine;  // where disk4 is a device of its own
    // The folder named here is not created, so no link handler can be found in it. The guard is
    // made before the studio, so a lookup at any time in the test sees this value.
    const testsupport::ScopedEnv noHandlers("XDG_DATA_DIRS", (folder / "no-handlers").string());
    auto& studio = studioAfterScan(scanWithAffectedFiles());
    // The rest of the test holds only without a link handler, so it stops here if one is found
    // after all.
    ASSERT_FALSE(studio.pelorinTakesLinks());
    const auto summary = *studio.surfaceSummary();

    studio.copyScanRescueCommand();
    ASSERT_EQ(desktop->copiedTexts.size(), 1u);
    const auto& command = desktop->copiedTexts.front();
    const auto maps = driveDataFolder() / "Rescue maps";
    // Asserted first because the iterator on the next line throws for a folder that does not
    // exist.
    ASSERT_TRUE(std::filesystem::is_directory(maps));
    // Takes the first entry of the folder, so the test need not know how the studio names the map.
    const auto map = std::filesystem::directory_iterator(maps)->path();
    EXPECT_EQ(testsupport::readFile(map), SurfaceLatencyScanner::exportDDRescueMapfile(summary));
    // ddrescue by the path it was found at, so the commands run as copied whatever the shell's PATH.
    const auto ddrescue = vyra::shellWord(RescueToolsFound::withPelorinAnswer(false).ddrescue.value_or("ddrescue").string());
    // The map lies in "Rescue maps", whose space would split the argument in a shell, so the
    // expected text quotes it as one word. With -m, ddrescue reads only the areas this map marks
    // as finished.
    EXPECT_TRUE(command.starts_with(ddrescue + " -d -m " + vyra::shellWord(map.string()) + " /dev/")) << command;
    // The second run follows only if the first succeeds. It leaves out the -m limit and retries
    // bad sectors in up to three passes.
    EXPECT_NE(command.find(" && " + ddrescue + " -d -r3 /dev/"), std::string::npos) << command;
    EXPECT_TRUE(studio.toastMessage().value_or("").starts_with("Copied the GNU ddrescue commands that clone "))
        << studio.toastMessage().value_or("");
    EXPECT_FALSE(studio.toastIsError());

    // The drive's own button uses no earlier scan, so its commands begin with one that writes
    // disk4.map. That name is relative: both steps must run in the same folder, and && keeps
    // ddrescue from starting without a finished map.
    studio.copyDriveRescueCommand("disk4");
    ASSERT_EQ(desktop->copiedTexts.size(), 2u);
    // The tool by the path it runs from: a shell runs the commands as they were copied.
    EXPECT_TRUE(desktop->copiedTexts.back().starts_with(vyra::shellWord(drevonToolPath().string()) +
                                                        " scan disk4 --mapfile-out disk4.map && " + ddrescue +
                                                        " -d -m disk4.map /dev/"))
        << desktop->copiedTexts.back();
}

// A disk whose identifier names no device of this machine now gets no commands that would clone nothing: its own
// button and the button of a scan of it both say why instead.
TEST_F(SurfaceExportTests, ADiskThatIsNotAttachedNowGetsTheReasonInsteadOfCommands) {
    const testsupport::ScopedEnv noHandlers("XDG_DATA_DIRS", (folder / "no-handlers").string());
    // A number so high that no attached disk should bear it; only the fake inspection lists this
    // drive.
    const std::string gone = "disk987654321";
    inspection->setDrives({makeDrive(gone, "Unplugged HDD")});
    refresh();
    auto& studio = viewModel();
    studio.setSurfaceScanMode(SurfaceScanMode::quickZones);
    surfaceScanner->answer = FakeSurfaceScanner::completeScan(2);
    studio.startSurfaceScan();
    while (studio.isSurfaceScanning()) EXPECT_TRUE(scheduler.waitAndRunPosted());
    ASSERT_TRUE(studio.surfaceSummary());
    // The scan knows its disk by device path, the drive's button by bare identifier. Only the two
    // ends of the path are checked, which leaves room for a prefix before the identifier.
    const auto scanned = studio.surfaceSummary()->targetPath;
    ASSERT_TRUE(scanned.starts_with("/dev/") && scanned.ends_with(gone)) << scanned;

    const struct {
        const char* button;
        std::function<void()> click;
        // What the toast must name. It differs between the two buttons, so the toast left by the
        // first click cannot pass for that of the second.
        std::string named;
    } cases[] = {
        {"the drive's", [&] { studio.copyDriveRescueCommand(gone); }, gone},
        {"the scan's", [&] { studio.copyScanRescueCommand(); }, scanned},
    };
    for (const auto& [button, click, named] : cases) {
        SCOPED_TRACE(button);
        click();
        EXPECT_TRUE(desktop->copiedTexts.empty());
        EXPECT_TRUE(studio.toastIsError());
        EXPECT_EQ(studio.toastMessage(), "Nothing to copy: " + named +
                                             " is not attached to this machine now, so there is no device to clone. "
                                             "Attach the drive and try again.");
    }
    // The scan's button keeps a map in this folder when it copies commands, so it has to find the
    // device before it writes anything.
    EXPECT_FALSE(std::filesystem::exists(driveDataFolder() / "Rescue maps")) << "a map kept for no device";
}

TEST_F(SurfaceExportTests, EachExportSavesItsTextWhereTheUserSaidAndShowsIt) {
    auto& studio = studioAfterScan(scanWithAffectedFiles());
    const auto summary = *studio.surfaceSummary();
    // One export with all it should produce. The expected text comes from the scanner's own export
    // functions, so the test checks that the studio passes the right text to the right file, not
    // the format itself.
    struct Case {
        void (RedidIvuzuvViewModel::*exportIt)();
        std::string proposedName;
        SaveFileType type;
        std::string expectedText;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {&RedidIvuzuvViewModel::exportSurfaceCSV, "Drevon-Surface-Map.csv", SaveFileType::csv,
         SurfaceLatencyScanner::exportCSV(summary, false), "Surface latency & LBA map exported to CSV."},
        {&RedidIvuzuvViewModel::exportSurfaceDDRescueMapfile, "Drevon-ddrescue.mapfile", SaveFileType::mapfile,
         SurfaceLatencyScanner::exportDDRescueMapfile(summary), "GNU ddrescue / Pelorin mapfile exported."},
        {&RedidIvuzuvViewModel::exportAffectedSurfaceFilesManifest, "Drevon-Affected-Files.txt",
         SaveFileType::plainText, SurfaceLatencyScanner::exportAffectedFilesManifest(summary),
         "Affected files rescue manifest saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposedName);
        // The desktop's records are emptied for each export, so the counts below concern this case
        // alone.
        desktop->saveRequests.clear();
        desktop->revealedFiles.clear();
        const auto file = folder / c.proposedName;
        // One path serves the two calls that follow: the first takes it, and the second finds none
        // left, which counts as a cancelled save dialog.
        desktop->chosenPaths = {file};
        (studio.*c.exportIt)();
        ASSERT_EQ(desktop->saveRequests.size(), 1u);
        EXPECT_EQ(desktop->saveRequests.front().suggestedName, c.proposedName);
        EXPECT_EQ(desktop->saveRequests.front().type, c.type);
        EXPECT_EQ(testsupport::readFile(file), c.expectedText);
        EXPECT_EQ(desktop->revealedFiles, std::vector{file});
        EXPECT_EQ(studio.toastMessage(), c.toast + " Asking the file manager…");
        EXPECT_FALSE(studio.toastIsError());

        (studio.*c.exportIt)();  // cancelled: nothing written, nothing said
        EXPECT_EQ(desktop->revealedFiles.size(), 1u);
        EXPECT_EQ(studio.toastMessage(), c.toast + " Asking the file manager…");

        // The parent folder does not exist, so the write fails after the user has chosen a path.
        // The toast must name that path, and the count of revealed files stays at one.
        desktop->chosenPaths = {folder / "missing-folder" / c.proposedName};
        (studio.*c.exportIt)();
        EXPECT_TRUE(studio.toastIsError());
        EXPECT_NE(studio.toastMessage()->find("missing-folder"), std::string::npos);
        EXPECT_EQ(desktop->revealedFiles.size(), 1u);
    }
}

TEST_F(SurfaceExportTests, AFileScanHasNoDeviceMapToSave) {
    inspection->setDrives({makeDrive("disk4", "USB Stick", {"/media/stick"})});
    refresh();
    auto& studio = viewModel();
    studio.setSurfaceScanMode(SurfaceScanMode::volumeFiles);
    studio.startSurfaceScan();
    while (studio.isSurfaceScanning()) ASSERT_TRUE(scheduler.waitAndRunPosted());
    // A path is ready although no dialog should open. If the export did ask, it would write this
    // file and the last check would catch it.
    desktop->chosenPaths = {folder / "map"};
    studio.exportSurfaceDDRescueMapfile();
    // The refusal comes before the save dialog, so the user is not asked for a place that would
    // stay unused.
    EXPECT_TRUE(desktop->saveRequests.empty());
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_FALSE(std::filesystem::exists(folder / "map"));
}

TEST_F(SurfaceExportTests, TheAffectedPathsAreCopiedWorstFirstAndAScanWithoutThemOffersNone) {
    auto& studio = studioAfterScan(scanWithAffectedFiles());
    studio.copyAffectedSurfaceFiles();
    // notes.txt has two problematic blocks and comes first, though b.jpg holds the first block in
    // the list. A file appears once however many of its blocks are affected, and no line break
    // follows the last path.
    EXPECT_EQ(desktop->copiedTexts, std::vector<std::string>{"/media/stick/notes.txt\n/media/stick/photos/b.jpg"});
    EXPECT_EQ(studio.toastMessage(), "Copied 2 affected file path(s) to clipboard in rescue priority order.");

    // From here on `studio` refers to a view model that is gone; the next scan has to use the
    // reference that studioAfterScan returns.
    destroyViewModel();
    desktop->copiedTexts.clear();
    auto& clean = studioAfterScan(FakeSurfaceScanner::completeScan(0));
    // Taken after the scan, which may leave a toast of its own. Silence therefore means an
    // unchanged toast rather than none.
    const auto toastBefore = clean.toastMessage();
    clean.copyAffectedSurfaceFiles();
    clean.exportAffectedSurfaceFilesManifest();
    clean.reVerifyProblematicSurfaceBlocks();
    EXPECT_TRUE(desktop->copiedTexts.empty());
    EXPECT_TRUE(desktop->saveRequests.empty());
    EXPECT_FALSE(clean.isReVerifyingBlocks());
    EXPECT_EQ(clean.toastMessage(), toastBefore);
}

TEST_F(SurfaceExportTests, ReVerificationCountsConfirmedFaultsAndTransientHiccups) {
    struct Case {
        std::vector<BlockReVerifyResult> results;
        std::string toast;
        // A single confirmed fault makes the toast an error; hiccups alone do not.
        bool isError;
    };
    const std::vector<Case> cases = {
        {{reVerified(0, false), reVerified(1, true), reVerified(2, false)},
         "3× Block Re-Verify done: 1 confirmed permanent fault(s), 2 transient hiccup(s).", true},
        {{reVerified(0, false), reVerified(1, false), reVerified(2, false)},
         "3× Block Re-Verify done: 0 confirmed permanent fault(s), 3 transient hiccup(s).", false},
    };
    for (const auto& c : cases) {
        destroyViewModel();
        auto& studio = studioAfterScan(FakeSurfaceScanner::completeScan(3));
        surfaceScanner->reVerifyAnswer = c.results;
        // The fake scanner outlives the view model and keeps its record of passes across cases, so
        // the count starts at 0 in the first case and at 1 in the second.
        const auto runsBefore = surfaceScanner->reVerifyPasses().size();
        // Holding the scanner keeps the re-read unfinished, so the busy state can be seen and the
        // second request arrives while the first is running.
        surfaceScanner->hold();
        studio.reVerifyProblematicSurfaceBlocks();
        EXPECT_TRUE(studio.isReVerifyingBlocks());
        studio.reVerifyProblematicSurfaceBlocks();  // one at a time
        surfaceScanner->release();
        runPosted();
        // One new run of three passes per case: {3} after the first and {3, 3} after the second.
        // Had the second request been accepted, there would be one entry more.
        EXPECT_EQ(surfaceScanner->reVerifyPasses(), std::vector<int>(runsBefore + 1, 3));
        EXPECT_FALSE(studio.isReVerifyingBlocks());
        EXPECT_EQ(studio.blockReVerifyResults(), c.results);
        EXPECT_EQ(studio.toastMessage(), c.toast);
        EXPECT_EQ(studio.toastIsError(), c.isError);
    }
}

TEST_F(SurfaceExportTests, ReReadsOfAnEarlierScanNeverReplaceTheListOfTheScanShownNow) {
    auto& studio = studioAfterScan(FakeSurfaceScanner::completeScan(3));
    // A permanent fault gives the late result a list entry and a toast that could not be mistaken
    // for those of the new scan.
    surfaceScanner->reVerifyAnswer = {reVerified(0, true)};
    surfaceScanner->hold();
    studio.reVerifyProblematicSurfaceBlocks();
    studio.startSurfaceScan();  // a new scan, held too
    EXPECT_TRUE(studio.blockReVerifyResults().empty());
    // Both pieces of work are let go together, and the loop waits for both to end, so the late
    // re-read has had its chance to report before the checks.
    surfaceScanner->release();
    while (studio.isSurfaceScanning() || studio.isReVerifyingBlocks()) ASSERT_TRUE(scheduler.waitAndRunPosted());
    EXPECT_TRUE(studio.blockReVerifyResults().empty());
    // The new scan may set a toast of its own, so only the wording of the outdated re-read is
    // ruled out.
    EXPECT_NE(studio.toastMessage(), std::optional<std::string>("3× Block Re-Verify done: 1 confirmed permanent "
                                                                "fault(s), 0 transient hiccup(s)."));
}

TEST_F(SurfaceExportTests, AReVerificationThatCannotOpenTheSourceSaysWhy) {
    auto& studio = studioAfterScan(FakeSurfaceScanner::completeScan(2));
    // Set once the scan has finished, so that it is the re-read that meets the error.
    surfaceScanner->failure =
        std::make_exception_ptr(std::system_error(ENOENT, std::generic_category(), "open /dev/rdisk4"));
    studio.reVerifyProblematicSurfaceBlocks();
    runPosted();
    // A failed re-read must also clear the busy state, or later requests would be turned away as a
    // second one at a time.
    EXPECT_FALSE(studio.isReVerifyingBlocks());
    EXPECT_TRUE(studio.blockReVerifyResults().empty());
    EXPECT_TRUE(studio.toastIsError());
    // Only the path is looked for, since the rest of a system_error's text comes from the
    // platform.
    EXPECT_NE(studio.toastMessage()->find("/dev/rdisk4"), std::string::npos);
}

}  // namespace
}  // namespace drevon::app::testing
