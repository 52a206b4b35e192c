/*
 * Takes the view model's drive list through debounced refreshes, arrivals, removals and shutdown
 * without waiting in real time. A test scripts what the inspection returns, triggers an event,
 * advances the fixture's scheduler to the deadline and then calls runPosted(), since a refresh
 * applies its result through posted work. The inspection count shows how many reads a run of
 * events cost. One long test puts a DiskPresenceMonitor and the mount table comparison in front of
 * the view model, with a scripted disk session feeding the monitor.
 */
#include <algorithm>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "DrevonApp/App/MountTableChange.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "DrevonCore/Services/DiskPresenceMonitor.hpp"

namespace drevon::app::testing {
namespace {

using namespace std::chrono_literals;

class DriveRefreshTests : public StudioFixture {};

TEST_F(DriveRefreshTests, ABurstOfMountEventsEndsInOneRefreshAfterTheLast) {
    auto& studio = viewModel();
    for (int event = 0; event < 3; ++event) {
        // Each call replaces the pending timer instead of adding one, so three events leave one
        // deadline, counted from the last of them.
        studio.scheduleDebouncedRefresh(650);
        scheduler.advance(100ms);
    }
    // The last event fell at 200 ms and is due at 850. The loop leaves the clock at 300, this step
    // takes it to 849, and the next millisecond reaches the deadline.
    scheduler.advance(649ms - 100ms);
    EXPECT_FALSE(studio.isLoadingDrives());
    scheduler.advance(1ms);
    EXPECT_TRUE(studio.isLoadingDrives());
    // The timer has started the refresh but its result is not applied yet. The loading flag falls
    // once the posted work has run.
    runPosted();
    EXPECT_EQ(inspection->inspections(), 1);
    EXPECT_FALSE(studio.isLoadingDrives());
}

TEST_F(DriveRefreshTests, ADelayTooLongToCountInNanosecondsWaitsAsLongAsItCan) {
    viewModel().scheduleDebouncedRefresh(UINT64_MAX);
    // UINT64_MAX milliseconds overflows a 64-bit count of nanoseconds, and a wrapped value could
    // fall due at once. Signed 64-bit nanoseconds reach about 292 years, so a timer held at the
    // longest possible wait is still pending after a hundred.
    scheduler.advance(24h * 365 * 100);
    EXPECT_EQ(inspection->inspections(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

TEST_F(DriveRefreshTests, ARefreshDuringARefreshIsDroppedAndTheFirstResultStands) {
    inspection->setDrives({makeDrive("disk2", "First")});
    // Holding the inspection keeps the first refresh under way, so the second call is sure to meet
    // it.
    inspection->hold();
    auto& studio = viewModel();
    studio.refreshAllDrives();
    bool secondReturned = false;
    // The dropped call still runs its completion, and does so before returning: no posted work has
    // run when the flag is checked. A caller waiting on the completion is therefore not left
    // hanging.
    studio.refreshAllDrives([&] { secondReturned = true; });
    EXPECT_TRUE(secondReturned);
    EXPECT_TRUE(studio.isLoadingDrives());
    inspection->release();
    runPosted();
    EXPECT_EQ(inspection->inspections(), 1);
    ASSERT_EQ(studio.driveReports().size(), 1u);
    EXPECT_EQ(studio.selectedDriveID(), "disk2");
    // The scheduler's clock is not advanced in this test, so the time of the refresh can be
    // compared exactly.
    EXPECT_EQ(studio.lastRefreshedAt(), scheduler.wallNow());
}

TEST_F(DriveRefreshTests, AFailedInspectionKeepsWhatIsShownAndLetsTheNextRefreshRun) {
    inspection->setDrives({makeDrive("disk2", "A")});
    refresh();
    // The drives set above stay as they are, so the one report left afterwards is the list from
    // before the failure, and the loading flag must fall or the next refresh would be dropped.
    inspection->failOnce();
    refresh();
    auto& studio = viewModel();
    EXPECT_FALSE(studio.isLoadingDrives());
    EXPECT_EQ(studio.driveReports().size(), 1u);
    // An empty result is a success, unlike the failure before it, and so clears the list.
    inspection->setDrives({});
    refresh();
    EXPECT_TRUE(studio.driveReports().empty());
}

TEST_F(DriveRefreshTests, TheSelectionStaysWhileItsDriveIsThereAndMovesToTheFirstOtherwise) {
    inspection->setDrives({makeDrive("disk2", "A"), makeDrive("disk3", "B")});
    refresh();
    auto& studio = viewModel();
    EXPECT_EQ(studio.selectedDriveID(), "disk2");
    // disk3 is second in the list. Its surviving the next refresh shows that the selection is kept
    // by identifier and not reset to the first entry.
    studio.setSelectedDriveID("disk3");
    refresh();
    EXPECT_EQ(studio.selectedDriveID(), "disk3");
    inspection->setDrives({makeDrive("disk2", "A")});
    refresh();
    EXPECT_EQ(studio.selectedDriveID(), "disk2");
    inspection->setDrives({});
    refresh();
    EXPECT_EQ(studio.selectedDriveID(), std::nullopt);
    EXPECT_EQ(studio.selectedBenchmarkVolumeID(), "");
}

// An arrival waits 700 ms before the drives are read, and the toast comes with the result of that
// read. The expected text wraps the drive's name in the Unicode isolates U+2068 and U+2069, which
// keep a name written right to left from reordering the words around it.
TEST_F(DriveRefreshTests, AnArrivalRefreshesAfterAMomentAndAnnouncesTheNewDrive) {
    auto& studio = viewModel();
    inspection->setDrives({makeDrive("disk4", "Stick")});
    inspection->nodes = {{"disk4", "sdb"}};
    studio.handleDiskAppeared("disk4");
    scheduler.advance(699ms);
    EXPECT_FALSE(studio.isLoadingDrives());
    scheduler.advance(1ms);
    EXPECT_TRUE(studio.isLoadingDrives());
    runPosted();
    // The node the user finds in the system stands first, the identifier beside it.
    EXPECT_EQ(studio.toastMessage(), "New drive connected: \u2068Stick\u2069 (/dev/sdb (disk4))");
    EXPECT_FALSE(studio.toastIsError());
}

TEST_F(DriveRefreshTests, AnArrivalOfADiskWithoutReportAnnouncesOnlyAnotherNewDrive) {
    inspection->setDrives({makeDrive("disk2", "Old")});
    refresh();
    auto& studio = viewModel();
    // The event names a disk that the inspection does not list. The refresh runs all the same, but
    // finds no drive that was not there before, so there is nothing to announce.
    studio.handleDiskAppeared("disk9");
    scheduler.advance(700ms);
    runPosted();
    EXPECT_EQ(studio.toastMessage(), std::nullopt);

    // disk5 is new against the previous list and gets the toast, although the event named disk9.
    // It has no entry in the node map, so its path is built from the identifier and no alias
    // follows.
    inspection->setDrives({makeDrive("disk2", "Old"), makeDrive("disk5", "Other")});
    studio.handleDiskAppeared("disk9");
    scheduler.advance(700ms);
    runPosted();
    EXPECT_EQ(studio.toastMessage(), "New drive connected: \u2068Other\u2069 (/dev/disk5)");
}

TEST_F(DriveRefreshTests, AMountEventAfterAnArrivalTakesItsPlaceWithoutToast) {
    auto& studio = viewModel();
    inspection->setDrives({makeDrive("disk4", "Stick")});
    inspection->nodes = {{"disk4", "loop3"}};
    studio.handleDiskAppeared("disk4");
    // Logged by its node with its alias, as another account's disk image is not known to be a physical disk.
    const auto logged = studio.logger()->recentEntries(20, vyra::VyraLogLevel::info);
    EXPECT_NE(std::ranges::find(logged, "Disk attached: /dev/loop3 (disk4)", &vyra::VyraLogEntry::message),
              logged.end());
    scheduler.advance(300ms);
    // The arrival alone would fire at 700 ms. This call at 300 replaces it and falls due at 950,
    // so one inspection covers both events and the announcement is lost with the replaced timer.
    studio.scheduleDebouncedRefresh(650);
    scheduler.advance(650ms);
    runPosted();
    EXPECT_EQ(inspection->inspections(), 1);
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
}

TEST_F(DriveRefreshTests, RemovingTheSelectedDriveSelectsTheNextAndSaysSo) {
    inspection->setDrives({makeDrive("disk2", "Alpha"), makeDrive("disk3", "Beta")});
    inspection->nodes = {{"disk2", "loop7"}};
    refresh();
    auto& studio = viewModel();
    studio.startLiveIOMonitor();
    runPosted();
    // The removal takes effect within the call: no time passes and no posted work runs before the
    // checks. The drive's report, its baseline changes and the live monitor go, and the selection
    // moves to the drive that is left.
    studio.handleDiskDisappeared("disk2");
    EXPECT_EQ(studio.selectedDriveID(), "disk3");
    EXPECT_FALSE(studio.isLiveIOMonitorEnabled());
    EXPECT_FALSE(studio.baselineDeltas().contains("disk2"));
    EXPECT_EQ(studio.driveReports().size(), 1u);
    EXPECT_EQ(studio.toastMessage(), "Drive removed: \u2068Alpha\u2069 (/dev/loop7 (disk2))");
    // The log names it as the toast does.
    const auto logged = studio.logger()->recentEntries(20, vyra::VyraLogLevel::info);
    const auto removal = std::ranges::find_if(
        logged, [](const auto& entry) { return entry.message.find("unplugged drive: Alpha") != std::string::npos; });
    ASSERT_NE(removal, logged.end());
    EXPECT_EQ(removal->message, "DiskArbitration removed ejected/unplugged drive: Alpha (/dev/loop7 (disk2))");

    studio.handleDiskDisappeared("disk7");  // never reported: nothing happens
    EXPECT_EQ(studio.toastMessage(), "Drive removed: \u2068Alpha\u2069 (/dev/loop7 (disk2))");
    // This was the last drive, so no identifier stays selected and selectedDrive() gives a null
    // pointer.
    studio.handleDiskDisappeared("disk3");
    EXPECT_EQ(studio.selectedDriveID(), std::nullopt);
    EXPECT_EQ(studio.selectedDrive(), nullptr);
}

TEST_F(DriveRefreshTests, ARemovedDriveStopsExactlyItsOwnScansAndTheirLateResultsAreDropped) {
    // The names are chosen to defeat a plain prefix comparison: disk1 begins disk10, and
    // /media/one begins /media/one-more. The third drive is mounted at the root, which is a prefix
    // of each folder scanned here.
    inspection->setDrives({makeDrive("disk1", "One", {"/media/one"}), makeDrive("disk10", "Ten", {"/media/one-more"}),
                           makeDrive("disk3", "Three", {"/"})});
    refresh();
    auto& studio = viewModel();
    // A raw node of a partition belongs to its whole disk, so rdisk1s2 goes with disk1, while
    // rdisk10 does not.
    const auto rawScan = studio.beginSurfaceScan("/dev/rdisk1s2").id;
    const auto folderScan = studio.beginSurfaceScan("/media/one/photos").id;
    const auto otherRaw = studio.beginSurfaceScan("/dev/rdisk10").id;
    const auto otherFolder = studio.beginSurfaceScan("/media/one-more/photos").id;
    const auto rootScan = studio.beginSurfaceScan("/home/user").id;
    studio.setSelectedDriveID("disk3");  // the removed drive is not the selected one

    studio.handleDiskDisappeared("disk1");
    std::map<std::uint64_t, bool> stopped;
    // Removal raises a job's cancel flag but leaves the job listed, so the stopped scans can still
    // be looked up here by id.
    for (const auto& job : studio.surfaceScans().jobs()) stopped[job.id] = job.cancelFlag->get();
    EXPECT_TRUE(stopped[rawScan]);
    EXPECT_TRUE(stopped[folderScan]);
    EXPECT_FALSE(stopped[otherRaw]);
    EXPECT_FALSE(stopped[otherFolder]);
    EXPECT_FALSE(stopped[rootScan]);
    EXPECT_TRUE(studio.hasActiveLongRunningWork());

    // Finishing a scan of the removed drive returns false, which tells the caller to drop the
    // result. The other three scans return true, and once the five are finished no long-running
    // work is left.
    EXPECT_FALSE(studio.finishSurfaceScan(rawScan));
    EXPECT_FALSE(studio.finishSurfaceScan(folderScan));
    EXPECT_TRUE(studio.finishSurfaceScan(otherRaw));
    EXPECT_TRUE(studio.finishSurfaceScan(otherFolder));
    EXPECT_TRUE(studio.finishSurfaceScan(rootScan));
    EXPECT_FALSE(studio.hasActiveLongRunningWork());
}

TEST_F(DriveRefreshTests, StoppingAllWorkDisarmsTheTimersAndStopsScansAndSampling) {
    inspection->setDrives({makeDrive("disk2", "A")});
    refresh();
    auto& studio = viewModel();
    SmartMonitorSettings settings;
    settings.enablePeriodicCheck = true;
    saveSettings(settings);
    studio.startLiveIOMonitor();
    runPosted();
    studio.scheduleDebouncedRefresh(650);
    const auto scan = studio.beginSurfaceScan("/dev/rdisk2").id;
    // Counted with the debounce armed but not yet due, so a timer that outlives the cancellation
    // would raise the number.
    const int before = inspection->inspections();

    studio.cancelAllWork();
    // An hour is far beyond the 650 ms debounce, so a refresh still armed would have fired by now.
    scheduler.advance(1h);
    EXPECT_EQ(inspection->inspections(), before);
    EXPECT_FALSE(studio.isLiveIOMonitorEnabled());
    EXPECT_TRUE(studio.surfaceScans().jobs().front().cancelFlag->get());
    EXPECT_TRUE(studio.finishSurfaceScan(scan));  // a stopped scan still reports what it read
}

// A disk session whose arrivals and removals the test hands in, describing what it was told.
class ScriptedDisks {
public:
    // The session made here keeps a reference to this object, which must therefore outlive the
    // monitor that owns the session.
    DiskPresenceMonitor::SessionFactory factory() {
        return [this] { return std::make_unique<Session>(*this); };
    }
    void attach(const std::string& name, const host::DiskDescription& description) {
        // Stored before the callback runs, so that a lookup made from inside it already finds the
        // description. The callbacks come from schedule(), so a session has to be scheduled before
        // a disk is attached.
        descriptions_[name] = description;
        appeared_(name);
    }
    // Attached and detached again before its arrival was looked at.
    void flicker(const std::string& name) {
        appeared_(name);
        disappeared_(name);
    }
    void detach(const std::string& name) {
        // Erased before the callback, so a lookup made during the removal finds nothing, as with a
        // disk that is gone.
        descriptions_.erase(name);
        disappeared_(name);
    }

private:
    // Keeps its descriptions and callbacks in the owner, because the monitor takes the session
    // itself and the test needs to reach them from outside.
    class Session final : public host::DiskArbitration {
    public:
        explicit Session(ScriptedDisks& owner) : owner_(owner) {}
        std::optional<host::DiskDescription> copyDescription(std::string_view name) override {
            const auto found = owner_.descriptions_.find(std::string(name));
            if (found == owner_.descriptions_.end()) return std::nullopt;
            return found->second;
        }
        void schedule(Callback appeared, Callback disappeared) override {
            owner_.appeared_ = std::move(appeared);
            owner_.disappeared_ = std::move(disappeared);
        }
        void unschedule() override {}

    private:
        ScriptedDisks& owner_;
    };

    std::map<std::string, host::DiskDescription> descriptions_;
    host::DiskArbitration::Callback appeared_, disappeared_;
};

// An idle studio beside programs that attach, detach and mount images all day reads nothing: the monitor and the
// mount table let only a drive's own arrival, removal and volumes through, and only an arrival reads the drives.
TEST_F(DriveRefreshTests, AnIdleStudioReadsTheDrivesOnlyWhenADriveComesNotForOthersImages) {
    namespace key = host::DiskDescriptionKey;
    // Both descriptions are whole media, so that alone cannot tell them apart. The image is known
    // by its model and names no protocol, while the stick names USB.
    const host::DiskDescription image{{key::mediaWhole, true}, {key::deviceModel, "Disk Image"},
                                      {key::mediaName, "Disk Image"}};
    const host::DiskDescription stick{{key::mediaWhole, true}, {key::deviceProtocol, "USB"},
                                      {key::deviceModel, "Stick"}};
    inspection->setDrives({makeDrive("disk0", "Internal")});
    refresh();
    auto& studio = viewModel();
    const int atStart = inspection->inspections();

    host::ManualClock clock;
    ScriptedDisks disks;
    // Passes events straight to the view model, so what the monitor holds back never reaches it.
    DiskPresenceMonitor monitor(0.85, [&](const DiskPresenceMonitor::Event& event) {
        if (event.kind == DiskPresenceMonitor::Event::Kind::appeared) {
            studio.handleDiskAppeared(event.bsdName);
        } else {
            studio.handleDiskDisappeared(event.bsdName);
        }
    }, clock, disks.factory());
    std::vector<host::MountEntry> mounts{{.deviceNumber = "259:2", .root = "/", .mountPoint = "/",
                                          .mountOptions = "rw", .fileSystemType = "ext4",
                                          .source = "/dev/nvme0n1p2", .superOptions = "rw"}};
    // Taken by value, so a list built from mounts.front() is already a copy when mounts is
    // overwritten below.
    const auto mountTableBecomes = [&](std::vector<host::MountEntry> now) {
        const auto drives = [](const host::MountEntry& entry) { return !entry.source.starts_with("/dev/loop"); };
        const auto change = compareMountTables(mounts, now, drives);
        mounts = std::move(now);
        // If a comparison reports both kinds of change, the second call replaces the first and the
        // 750 ms delay holds.
        if (change.mounted) studio.scheduleDebouncedRefresh(650);
        if (change.unmounted) studio.scheduleDebouncedRefresh(750);
    };
    const auto settle = [&] {
        // The monitor's clock goes first, because an event it lets through arms a timer in the
        // view model. The scheduler's two seconds then pass the longest of those delays, 750 ms.
        clock.advance(2s);
        scheduler.advance(2s);
        if (studio.isLoadingDrives()) runPosted();
    };
    monitor.start();
    // The starting count was taken before this, so a disk found at the start must not cause a read
    // either.
    disks.attach("disk0", stick);  // present at the start
    settle();

    for (int round = 0; round < 20; ++round) {
        const auto name = "disk" + std::to_string(10 + round);
        disks.attach(name, image);
        auto withImage = mounts;
        withImage.push_back({.deviceNumber = "7:3", .root = "/", .mountPoint = "/mnt/" + name,
                             .mountOptions = "rw", .fileSystemType = "ext4", .source = "/dev/loop3",
                             .superOptions = "rw"});
        mountTableBecomes(withImage);
        settle();
        mountTableBecomes({mounts.front()});
        disks.detach(name);
        // Appending a digit gives names such as disk109 that were never attached, so a lookup for
        // them finds no description.
        disks.flicker(name + "9");
        settle();
    }
    EXPECT_EQ(inspection->inspections(), atStart);
    EXPECT_EQ(studio.driveReports().size(), 1u);

    // A drive of its own: its arrival reads the drives once, its volume's mount once more, its removal not at all.
    inspection->setDrives({makeDrive("disk0", "Internal"), makeDrive("disk5", "Stick")});
    disks.attach("disk5", stick);
    settle();
    EXPECT_EQ(inspection->inspections(), atStart + 1);
    auto withVolume = mounts;
    withVolume.push_back({.deviceNumber = "8:17", .root = "/", .mountPoint = "/media/stick",
                          .mountOptions = "rw", .fileSystemType = "vfat", .source = "/dev/sdb1",
                          .superOptions = "rw"});
    // The source /dev/sdb1 passes the filter that held back the loop device, so this mount arms
    // the 650 ms refresh.
    mountTableBecomes(withVolume);
    settle();
    EXPECT_EQ(inspection->inspections(), atStart + 2);
    // The scripted inspection still lists disk5. A read at this point would bring the drive back,
    // so a list of one report shows that the removal was handled without one.
    disks.detach("disk5");
    settle();
    EXPECT_EQ(inspection->inspections(), atStart + 2);
    EXPECT_EQ(studio.driveReports().size(), 1u);
    monitor.stop();
}

TEST_F(DriveRefreshTests, AViewModelDestroyedDuringARefreshWaitsForItsWorkerAndIgnoresTheResult) {
    inspection->hold();
    viewModel().refreshAllDrives();
    // The destructor waits for the worker, and the worker waits for the release. Releasing from
    // this same thread after destroyViewModel() would never be reached, so a second thread does
    // it.
    std::thread releaser([&] { inspection->release(); });
    destroyViewModel();
    releaser.join();
    scheduler.runReady();  // the posted result finds no view model
    // Getting this far is the result: the destruction did not hang, and the late result did not
    // touch the destroyed view model.
    SUCCEED();
}

}  // namespace
}  // namespace drevon::app::testing
