/*
 * Runs the studio's eject and blocker inspection against scripted diskutil and lsof answers and
 * checks the commands run, the toast and the drive whose blockers are shown. Each test scripts the
 * tools, sets the drives and calls refresh() before it asks the view model for anything. Tool
 * results reach the view model only in runPosted(), so the state between a call and runPosted()
 * can be checked as well. An eject takes two rounds: the first brings diskutil's result, the
 * second the refresh after a success or the lsof result after a failure.
 */
#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"
#include "HostPlatform/ToolPaths.hpp"

namespace drevon::app::testing {
namespace {

class EjectTests : public StudioFixture {
protected:
    // Compares only the last path component, so a run counts whichever folder the tool was
    // resolved to. Runs keep the order in which they were made.
    std::vector<RecordingToolRunner::Run> runsOf(const std::string& toolName) const {
        std::vector<RecordingToolRunner::Run> found;
        for (const auto& run : tools->runs()) {
            if (run.executable.filename() == toolName) found.push_back(run);
        }
        return found;
    }
};

TEST_F(EjectTests, DisksThatMustStayAreNeverEjectedWhoeverAsks) {
    // Each entry sets a single flag on an otherwise ordinary drive, which shows that any one of
    // the four is enough to refuse the eject.
    const std::vector<void (*)(ferrow::PhysicalDiskInfo&)> kinds{
        [](ferrow::PhysicalDiskInfo& disk) { disk.isInternal = true; },
        [](ferrow::PhysicalDiskInfo& disk) { disk.isDiskImage = true; },
        [](ferrow::PhysicalDiskInfo& disk) { disk.isVirtualAPFSContainer = true; },
        [](ferrow::PhysicalDiskInfo& disk) { disk.containsBootVolume = true; },
    };
    for (const auto& makeKind : kinds) {
        // Built anew in each round, so a flag from the round before cannot be what causes the
        // refusal.
        auto drive = makeDrive("disk2", "Kept", {"/media/kept"});
        makeKind(drive.physicalDisk);
        inspection->setDrives({drive});
        refresh();
        auto& studio = viewModel();
        studio.safeEjectSelectedDrive();
        studio.safeEjectDrive("disk2", "Kept");
        // The refusal has to happen before any work is queued: nothing is posted within 50 ms, no
        // tool runs and no toast appears, by either entry point.
        EXPECT_FALSE(scheduler.waitAndRunPosted(std::chrono::milliseconds(50)));
        EXPECT_TRUE(tools->runs().empty());
        EXPECT_EQ(studio.toastMessage(), std::nullopt);
    }
}

TEST_F(EjectTests, ASuccessfulEjectRunsTheDiskUtilityClearsOnlyItsOwnBlockersAndRefreshes) {
    tools->answer("diskutil", 0, "Disk disk3 ejected\n");
    inspection->setDrives({makeDrive("disk2", "Photos"), makeDrive("disk3", "Backup")});
    refresh();
    auto& studio = viewModel();
    studio.inspectEjectBlockers(studio.driveReports().front());  // no mount point: answered at once
    ASSERT_EQ(studio.ejectBlockerDriveID(), "disk2");

    studio.setSelectedDriveID("disk3");
    // Set before the eject because the refresh reads this list; disk3 is gone from it, as it would
    // be after a real eject.
    inspection->setDrives({makeDrive("disk2", "Photos")});  // for the refresh that follows
    studio.safeEjectSelectedDrive();
    runPosted();
    const auto ejects = runsOf("diskutil");
    ASSERT_EQ(ejects.size(), 1u);
    EXPECT_EQ(ejects[0].executable, host::toolPath("/usr/sbin/diskutil"));
    EXPECT_EQ(ejects[0].arguments, (std::vector<std::string>{"eject", "/dev/disk3"}));
    // The escapes are Unicode's first strong isolate and pop directional isolate, which keep a
    // drive name's writing direction from reordering the text around it.
    EXPECT_EQ(studio.toastMessage(), "Safely ejected \u2068Backup\u2069.");
    EXPECT_FALSE(studio.toastIsError());
    // The blockers shown belong to disk2, so ejecting disk3 leaves them standing.
    EXPECT_EQ(studio.ejectBlockerDriveID(), "disk2");

    runPosted();
    EXPECT_EQ(studio.driveReports().size(), 1u);
    // One inspection for the opening refresh and one for the refresh after the eject.
    EXPECT_EQ(inspection->inspections(), 2);
}

TEST_F(EjectTests, AFailedEjectToastsTheToolsErrorAndLooksForTheAppsHoldingTheDrive) {
    tools->answer("diskutil", 1, "", "Eject of disk2 failed: target is busy\n");
    // This is lsof's field output: p starts a process, c gives its command and n names an open
    // file. Two files under one p line must give one process, hence "1 app(s)" below.
    tools->answer("lsof", 0, "p4242\ncphotoapp\nn/media/photos/a.jpg\nn/media/photos/b.jpg\n");
    inspection->setDrives({makeDrive("disk2", "Photos", {"/media/photos"})});
    refresh();
    auto& studio = viewModel();
    studio.safeEjectSelectedDrive();
    runPosted();
    // The tool's error text follows the fixed message, without its trailing newline.
    EXPECT_EQ(studio.toastMessage(),
              "Could not eject \u2068Photos\u2069 — scanning which apps are holding open files… Eject of disk2 failed: "
              "target is busy");
    EXPECT_TRUE(studio.toastIsError());
    // The failed eject has started the inspection by itself; its drive is already set while the
    // process list is still to come.
    EXPECT_TRUE(studio.isInspectingBlockers());
    EXPECT_EQ(studio.ejectBlockerDriveID(), "disk2");

    runPosted();
    EXPECT_FALSE(studio.isInspectingBlockers());
    ASSERT_EQ(studio.ejectBlockerProcesses().size(), 1u);
    EXPECT_EQ(studio.ejectBlockerProcesses()[0].processName, "photoapp");
    EXPECT_EQ(studio.toastMessage(), "1 app(s) are holding open files on \u2068Photos\u2069!");
    EXPECT_TRUE(studio.toastIsError());
    const auto lsof = runsOf("lsof");
    ASSERT_EQ(lsof.size(), 1u);
    EXPECT_EQ(lsof[0].arguments.back(), "/media/photos");
}

TEST_F(EjectTests, AnEjectToolThatCannotStartFailsWithAnEmptyDetailAndAnUnknownDriveIsNotInspected) {
    inspection->setDrives({makeDrive("disk2", "Photos")});
    refresh();
    auto& studio = viewModel();
    // disk9 is not among the inspected drives and diskutil has no scripted answer, so the eject
    // fails without any error text. The expected toast therefore ends in the space that comes
    // before the detail.
    studio.safeEjectDrive("disk9", "Gone");
    runPosted();
    EXPECT_EQ(studio.toastMessage(), "Could not eject \u2068Gone\u2069 — scanning which apps are holding open files… ");
    EXPECT_TRUE(studio.toastIsError());
    // With no report for disk9 there are no mount points to hand to lsof, so no inspection starts.
    EXPECT_EQ(studio.ejectBlockerDriveID(), std::nullopt);
    EXPECT_FALSE(studio.isInspectingBlockers());
}

TEST_F(EjectTests, InspectionOutcomes) {
    struct Case {
        std::string name;
        std::function<void(RecordingToolRunner&)> lsof;
        std::string toast;
        bool isError;
    };
    // lsof exits with 1 in both cases, as it also does when it finds nothing. Only the error text
    // tells "nothing open" from "could not look", so the exit code alone must not decide.
    const std::vector<Case> cases{
        {"nothing open", [](RecordingToolRunner& runner) { runner.answer("lsof", 1, ""); },
         "No user apps are locking \u2068Photos\u2069 — safe to eject.", false},
        // A volume that could not be looked at is never reported as safe.
        {"lsof broken", [](RecordingToolRunner& runner) { runner.answer("lsof", 1, "", "lsof: status error on /media/photos: I/O error\n"); },
         "lsof could not inspect /media/photos: lsof: status error on /media/photos: I/O error", true},
    };
    for (const auto& c : cases) {
        c.lsof(*tools);
        // The root mount point stands beside the external one; the expected error names
        // /media/photos alone.
        inspection->setDrives({makeDrive("disk2", "Photos", {"/", "/media/photos"})});
        refresh();
        auto& studio = viewModel();
        studio.inspectEjectBlockers(studio.driveReports().front());
        runPosted();
        EXPECT_EQ(studio.toastMessage(), c.toast) << c.name;
        EXPECT_EQ(studio.toastIsError(), c.isError) << c.name;
        EXPECT_TRUE(studio.ejectBlockerProcesses().empty()) << c.name;
    }
}

TEST_F(EjectTests, ADriveWithoutMountPointsIsAnsweredEvenWhileAnotherInspectionRunsAndKeepsItsEmptyList) {
    tools->answer("lsof", 0, "p4242\ncphotoapp\nn/media/photos/a.jpg\n");
    inspection->setDrives({makeDrive("disk2", "Photos", {"/media/photos"}), makeDrive("disk3", "Root only", {"/"}),
                           makeDrive("disk4", "Music", {"/media/music"})});
    refresh();
    auto& studio = viewModel();
    const auto reports = studio.driveReports();
    // Its lsof result waits for runPosted(), so this inspection counts as running during the next
    // two calls.
    studio.inspectEjectBlockers(reports[0]);
    ASSERT_TRUE(studio.isInspectingBlockers());

    studio.inspectEjectBlockers(reports[2]);  // ignored: one runs
    EXPECT_EQ(studio.ejectBlockerDriveID(), "disk2");
    // "/" does not count as an external volume, so there is nothing to scan. The answer comes at
    // once, without lsof, and disk3 takes the place of disk2 although the inspection of disk2
    // still runs.
    studio.inspectEjectBlockers(reports[1]);
    EXPECT_EQ(studio.ejectBlockerDriveID(), "disk3");
    EXPECT_EQ(studio.toastMessage(), "No mounted external volume paths found on \u2068Root only\u2069.");
    EXPECT_FALSE(studio.toastIsError());
    runPosted();
    // The single run is the one for disk2; the refused request for disk4 was not queued for later.
    EXPECT_EQ(runsOf("lsof").size(), 1u);
    EXPECT_FALSE(studio.isInspectingBlockers());
    // Photos' blockers are not shown as those of the drive now in the card.
    EXPECT_EQ(studio.ejectBlockerDriveID(), "disk3");
    EXPECT_TRUE(studio.ejectBlockerProcesses().empty());
    // The late result still reaches the user as a toast that names Photos, even though its process
    // list is dropped.
    EXPECT_EQ(studio.toastMessage(), "1 app(s) are holding open files on \u2068Photos\u2069!");

    studio.clearEjectBlockers();
    EXPECT_EQ(studio.ejectBlockerDriveID(), std::nullopt);
}

}  // namespace
}  // namespace drevon::app::testing
