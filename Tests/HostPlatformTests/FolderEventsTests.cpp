/*
 * Checks a folder monitor on real temporary folders. Each test hands the monitor a handler, starts
 * a watch, changes a file and blocks on a condition variable until the handler has run. The count
 * or flag that the handler sets is shared with the test body under a mutex, and a wait gives up
 * after ten seconds, so a lost report fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "HostPlatform/FolderEvents.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts the changes a monitor reports; a test waits for a report, never for time to pass.
class Reports {
public:
    host::FolderEventMonitor::Handler handler() {
        // The lambda holds a bare pointer to this object, so a Reports must outlive the monitor
        // using it; declaring it before the monitor ensures that.
        return [this] {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    bool waitForMore(int than) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so a report that arrived ahead of this call
        // counts too.
        return changed_.wait_for(lock, 10s, [&] { return count_ > than; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(FolderEventMonitor, ReportsEntriesWrittenRenamedAndDeleted) {
    testsupport::TempDir dir("folder-events");
    fs::create_directories(dir / "watched");
    Reports reports;
    const auto monitor = host::makeFolderEventMonitor(reports.handler());
    ASSERT_TRUE(monitor->watch(dir / "watched"));
    // A refused folder must leave the first watch standing, since the steps below still need its
    // reports.
    EXPECT_FALSE(monitor->watch(dir / "missing"));
    testsupport::writeFile(dir / "file.txt", "");
    EXPECT_FALSE(monitor->watch(dir / "file.txt"));

    testsupport::writeFile(dir / "watched" / "marker.txt", "top");
    ASSERT_TRUE(reports.waitForMore(0));
    // The wait only proves at least one report, so the next one starts from the count actually
    // reached.
    const int afterMarker = reports.count();
    fs::rename(dir / "watched" / "marker.txt", dir / "watched" / "renamed.txt");
    ASSERT_TRUE(reports.waitForMore(afterMarker));
    const int afterRename = reports.count();
    fs::remove(dir / "watched" / "renamed.txt");
    ASSERT_TRUE(reports.waitForMore(afterRename));
}

TEST(FolderEventMonitor, MayBeDestroyedFromItsOwnHandler) {
    testsupport::TempDir dir("folder-events");
    std::unique_ptr<host::FolderEventMonitor> monitor;
    std::mutex mutex;
    std::condition_variable done;
    bool destroyed = false;
    monitor = host::makeFolderEventMonitor([&] {
        std::unique_lock lock(mutex);
        // A report that comes after the monitor is gone must not reset it again.
        if (destroyed) return;
        // The destructor runs inside the handler it belongs to; one that waited for the handler to
        // return would never finish. The flag is set afterwards, so the test learns that the
        // destructor came back.
        monitor.reset();
        destroyed = true;
        done.notify_all();
    });
    // Held across watch() so that an early report cannot destroy the monitor during that call;
    // released before the write because the handler needs the mutex.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(monitor->watch(dir.path()));
    lock.unlock();
    testsupport::writeFile(dir / "a.txt", "a");
    lock.lock();
    EXPECT_TRUE(done.wait_for(lock, 10s, [&] { return destroyed; }));
}

}  // namespace
