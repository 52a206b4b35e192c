// Mounts, unmounts and wake as the studio learns of them on Linux.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "DrevonApp/App/LinuxWorkspaceEvents.hpp"
#include "DrevonApp/App/MountTableChange.hpp"
#include "Support/StartedProgram.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app {
namespace {

// Builds a table entry in which only mount point, device number and mount options vary. Calls
// written ::mount below are the system call, not this helper.
host::MountEntry mount(std::string point, std::string device, std::string options = "rw") {
    return {.deviceNumber = std::move(device), .root = "/", .mountPoint = std::move(point),
            .mountOptions = std::move(options), .fileSystemType = "ext4", .source = "/dev/sdb1",
            .superOptions = "rw"};
}

TEST(MountTableChangeTests, TellsMountsFromUnmounts) {
    const std::vector<host::MountEntry> base{mount("/", "8:1"), mount("/media/usb", "8:17")};
    struct Case {
        const char* name;
        std::vector<host::MountEntry> after;
        MountTableChange expected;
    };
    // Changed options alone report nothing, while 8:17 giving way to 8:33 at /media/usb is an
    // unmount and a mount at once. Entries are counted too: /media/usb listed twice against once
    // in the base is one mount more.
    const std::vector<Case> cases{
        {"unchanged, in another order", {base[1], base[0]}, {}},
        {"remounted read-only", {base[0], mount("/media/usb", "8:17", "ro")}, {}},
        {"one more", {base[0], base[1], mount("/media/card", "179:1")}, {.mounted = true}},
        {"one less", {base[0]}, {.unmounted = true}},
        {"another disk at the same place", {base[0], mount("/media/usb", "8:33")}, {true, true}},
        {"mounted again on top of itself", {base[0], base[1], base[1]}, {.mounted = true}},
    };
    const auto every = [](const host::MountEntry&) { return true; };
    for (const auto& c : cases) EXPECT_EQ(compareMountTables(base, c.after, every), c.expected) << c.name;
}

TEST(MountTableChangeTests, OnlyMountsTheFilterTakesAreTold) {
    const std::vector<host::MountEntry> base{mount("/", "8:1"), mount("/mnt/image", "7:3")};
    // Refuses device numbers that begin with "7:", so /mnt/image at 7:3 may go and /mnt/other at
    // 7:4 may come without a report.
    const auto drivesOnly = [](const host::MountEntry& entry) { return !entry.deviceNumber.starts_with("7:"); };
    EXPECT_EQ(compareMountTables(base, {base[0]}, drivesOnly), MountTableChange{});
    EXPECT_EQ(compareMountTables(base, {base[0], base[1], mount("/mnt/other", "7:4")}, drivesOnly),
              MountTableChange{});
    EXPECT_EQ(compareMountTables(base, {base[1], mount("/media/usb", "8:17")}, drivesOnly),
              (MountTableChange{true, true}));
}

// The texts of the table: only lines that differ are mounts to compare, whatever their order, and a line's last
// mount needs no line end.
TEST(MountTableChangeTests, TablesAreComparedByTheirChangedLines) {
    const std::string base =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "30 22 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "41 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n";
    struct Case {
        const char* name;
        std::string after;
        MountTableChange expected;
    };
    const std::vector<Case> cases{
        {"the same", base, {}},
        {"in another order, the last line unended",
         "41 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n30 22 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
         "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw",
         {}},
        {"remounted read-only", base.substr(0, base.rfind("41 ")) + "41 22 8:17 / /media/usb ro - vfat /dev/sdb1 ro\n",
         {}},
        {"one more", base + "52 22 179:1 / /media/card rw - vfat /dev/mmcblk0p1 rw\n", {.mounted = true}},
        {"one less", base.substr(0, base.rfind("41 ")), {.unmounted = true}},
        {"mounted again on top of itself", base + "53 41 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n",
         {.mounted = true}},
        {"a memory file system more", base + "54 22 0:41 / /tmp/x rw - tmpfs x rw\n", {}},
    };
    const auto drives = [](const host::MountEntry& entry) { return entry.source.starts_with("/dev/"); };
    for (const auto& c : cases) EXPECT_EQ(compareMountTableTexts(base, c.after, drives), c.expected) << c.name;
}

// Runs the event loop until `done` or five seconds passed.
bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met in the last pass still counts when the
    // time is up.
    return done();
}

// Collects the events in the order they arrive. The observers write to this fixture through a
// captured pointer, so the events object has to end first, as the tests' local ones do.
class WorkspaceEventsTests : public ::testing::Test {
protected:
    // The event loop that delivers the events needs an application object first.
    void SetUp() override { testsupport::qtApplication(); }

    void observe(WorkspaceEvents& events) {
        for (const auto kind : {WorkspaceEvent::didMount, WorkspaceEvent::didUnmount, WorkspaceEvent::didWake}) {
            events.addObserver(kind, [this, kind] { seen.push_back(kind); });
        }
    }

    std::vector<WorkspaceEvent> seen;
};

TEST_F(WorkspaceEventsTests, AMountAndItsUnmountAreReported) {
    testsupport::TempDir folder{"drevon-mount"};
    // A mount table of this test's own, so the mounts other programs make while it runs are not seen.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("drevon-test", folder.path().c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting needs root";
    }
    // The mount came first, so the watcher starts after it and sees only the unmount.
    ::umount(folder.path().c_str());
    // Every mount is told here: by default a memory file system is none of a drive's and is not.
    LinuxWorkspaceEvents events{QDBusConnection(QStringLiteral("none")), nullptr,
                                [](const host::MountEntry&) { return true; }};
    observe(events);

    // The trial mount was taken down before the watcher was made, so the first event has to come
    // from this one.
    ASSERT_EQ(::mount("drevon-test", folder.path().c_str(), "tmpfs", 0, "size=1m"), 0);
    EXPECT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    // Unmounted only after the mount was told: tables are compared by state, so a mount gone again
    // before the next reading would leave no trace.
    ASSERT_EQ(::umount(folder.path().c_str()), 0);
    EXPECT_TRUE(pumpUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector{WorkspaceEvent::didMount, WorkspaceEvent::didUnmount}));
}

// Another program mounting and unmounting in a burst wakes the studio once per settling time, not once per mount,
// and what stands at the end is still told.
TEST_F(WorkspaceEventsTests, ABurstOfOthersMountsIsReadTogetherAndItsEndIsTold) {
    testsupport::TempDir folder{"drevon-mount"};
    // The namespace has to be split off before the thread below starts, as a new thread shares its
    // creator's namespace; only then do its mounts show in the table watched here. Making every
    // mount private keeps them from spreading to the machine's own table.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "mounting needs root";
    }
    LinuxWorkspaceEvents events{QDBusConnection(QStringLiteral("none")), nullptr,
                                [](const host::MountEntry&) { return true; }};
    observe(events);
    constexpr int rounds = 200;
    std::atomic<bool> done = false;
    std::thread other([&] {
        // Each round sleeps twice for 1 ms, so the burst lasts at least 400 ms and makes 400
        // changes before the final mount, which stays.
        for (int round = 0; round < rounds; ++round) {
            ::mount("drevon-burst", folder.path().c_str(), "tmpfs", 0, "size=1m");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::umount(folder.path().c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::mount("drevon-burst", folder.path().c_str(), "tmpfs", 0, "size=1m");
        done = true;
    });
    // An ASSERT here would return with the thread still joinable, and destroying it then ends the
    // program; EXPECT lets join() run.
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    other.join();
    EXPECT_TRUE(pumpUntil([&] { return !seen.empty() && seen.back() == WorkspaceEvent::didMount; }));
    // Told one by one, the burst would give 401 events; fewer than 50 shows that changes were read
    // together.
    EXPECT_LT(seen.size(), std::size_t{rounds / 4}) << "every mount was read apart";
    ::umount(folder.path().c_str());
}

TEST_F(WorkspaceEventsTests, WakeComesFromLogindsSleepSignalAndARemovedObserverHearsNothing) {
    // --print-address=1 makes the daemon write its address to standard output, where readLine
    // picks it up.
    testsupport::StartedProgram bus("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    const auto address = bus.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(address) << "no private bus";
    {
        // Two connections with names of their own, so the signal crosses the bus as it would
        // between two programs.
        auto logind = QDBusConnection::connectToBus(QString::fromStdString(*address), QStringLiteral("logind"));
        auto studio = QDBusConnection::connectToBus(QString::fromStdString(*address), QStringLiteral("studio"));
        // Owning logind's service name lets a receiver that matches signals by sender take these.
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        LinuxWorkspaceEvents events{studio};
        // Wakes only: other programs mount and unmount while this runs.
        events.addObserver(WorkspaceEvent::didWake, [this] { seen.push_back(WorkspaceEvent::didWake); });
        // Would add an entry if it were still called, and the comparison at the end would fail.
        const auto removed = events.addObserver(WorkspaceEvent::didWake, [this] { seen.push_back({}); });
        events.removeObserver(removed);

        // logind sends true before sleep and false after waking, so of the two signals only the
        // second may be told as a wake.
        for (const bool goingToSleep : {true, false}) {
            auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
            signal << goingToSleep;
            ASSERT_TRUE(logind.send(signal));
        }
        EXPECT_TRUE(pumpUntil([&] { return !seen.empty(); }));
        // Handles what is still queued, so a surplus event would be in the list before it is
        // compared.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        EXPECT_EQ(seen, std::vector{WorkspaceEvent::didWake});
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("studio"));
    bus.signal(SIGTERM);
    bus.wait();
}

}  // namespace
}  // namespace drevon::app
