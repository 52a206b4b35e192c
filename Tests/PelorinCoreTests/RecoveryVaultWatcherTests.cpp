/*
 * Checks when RecoveryVaultEngine takes a snapshot after folder changes and which folders it
 * watches, with no real file events and no real waiting. The fixture gives the engine a
 * ManualClock and a factory from FakeMonitors, which remembers the newest monitor the engine asked
 * for. A test calls start(), reports a change through fire(), moves the clock forward and then
 * reads changes_, the count kept by the callback, or the engine's entries. Nothing is watched
 * until start() has run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "PelorinCore/Services/RecoveryVaultEngine.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pelorin::RecoveryVaultEngine;

// Folder monitors the test fires by hand; only the newest one made counts as the live one.
class FakeMonitors {
public:
    class Monitor final : public host::FolderEventMonitor {
    public:
        Monitor(FakeMonitors& owner, Handler handler) : owner_(owner), handler_(std::move(handler)) {}
        ~Monitor() override {
            std::lock_guard lock(owner_.mutex_);
            // The engine may make a new monitor before dropping the old one, so a dying monitor
            // clears the pointer only if it still points at itself.
            if (owner_.live_ == this) owner_.live_ = nullptr;
        }
        bool watch(const fs::path& folder) override {
            std::lock_guard lock(owner_.mutex_);
            // A refused folder is not recorded, so watched() lists just the folders accepted, in
            // the order they were asked for.
            if (owner_.refused.contains(folder.string())) return false;
            watched_.push_back(folder.string());
            return true;
        }
        void fire() { handler_(); }

    private:
        friend class FakeMonitors;
        FakeMonitors& owner_;
        Handler handler_;
        std::vector<std::string> watched_;
    };

    RecoveryVaultEngine::FolderMonitorFactory factory() {
        return [this](host::FolderEventMonitor::Handler handler) {
            auto monitor = std::make_unique<Monitor>(*this, std::move(handler));
            std::lock_guard lock(mutex_);
            // The caller owns the monitor. This raw pointer stays valid because the monitor's
            // destructor clears it.
            live_ = monitor.get();
            return monitor;
        };
    }

    // One change reported by the live monitor; false when nothing is being watched.
    bool fire() {
        Monitor* monitor = nullptr;
        {
            std::lock_guard lock(mutex_);
            monitor = live_;
        }
        if (monitor == nullptr) return false;
        // The handler runs after the lock is released: if it made or destroyed a monitor, that
        // would lock mutex_ again on the same thread and hang.
        monitor->fire();
        return true;
    }

    std::vector<std::string> watched() const {
        std::lock_guard lock(mutex_);
        return live_ == nullptr ? std::vector<std::string>{} : live_->watched_;
    }

    std::set<std::string> refused;

private:
    mutable std::mutex mutex_;
    Monitor* live_ = nullptr;
};

class RecoveryVaultWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(docs());
        engine_ = RecoveryVaultEngine::create(dir_ / "vault", clock_, monitors_.factory());
        engine_->addProtectedFolder(docs().string());
    }

    fs::path docs() const { return dir_ / "docs"; }
    void start() {
        engine_->startWatching([this] { ++changes_; });
    }

    testsupport::TempDir dir_{"pelorin-watch"};
    host::ManualClock clock_;
    FakeMonitors monitors_;
    // Declared after monitors_ and so destroyed before it, because a monitor's destructor still
    // locks the mutex in its owner.
    std::shared_ptr<RecoveryVaultEngine> engine_;
    std::atomic<int> changes_{0};
};

TEST_F(RecoveryVaultWatcherTest, ABurstOfChangesGivesOneSnapshotOnceItSettles) {
    start();
    testsupport::writeFile(docs() / "new.txt", "fresh");
    // The events come at 0, 100, ... 900 ms and the loop ends at 1000 ms. Each one restarts the
    // wait, so the snapshot is due 1.5 s after the last, at 2400 ms.
    for (int event = 0; event < 10; ++event) {
        ASSERT_TRUE(monitors_.fire());
        clock_.advance(100ms);
    }
    clock_.advance(1300ms);  // 1.4 s after the last change
    EXPECT_EQ(changes_, 0);
    EXPECT_TRUE(engine_->allEntries().empty());
    clock_.advance(100ms);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(engine_->allEntries().size(), 1u);
    clock_.advance(10s);
    EXPECT_EQ(changes_, 1);
}

TEST_F(RecoveryVaultWatcherTest, StoppingVoidsThePendingSnapshot) {
    start();
    monitors_.fire();
    clock_.advance(1s);
    engine_->stopWatching();
    clock_.advance(5s);
    EXPECT_EQ(changes_, 0);
    // False shows that stopping destroyed the monitor, not just the pending snapshot.
    EXPECT_FALSE(monitors_.fire());

    // Starting again watches anew, and an engine let go of takes its pending refresh with it.
    start();
    monitors_.fire();
    engine_.reset();
    clock_.advance(5s);
    EXPECT_EQ(changes_, 0);
}

TEST_F(RecoveryVaultWatcherTest, WatchesNothingWhenSwitchedOff) {
    start();
    EXPECT_FALSE(monitors_.watched().empty());
    engine_->setAutoWatchEnabled(false);
    // With the switch off, a second start() must leave no live monitor behind, which the false
    // from fire() confirms.
    start();
    EXPECT_TRUE(monitors_.watched().empty());
    EXPECT_FALSE(monitors_.fire());
}

TEST_F(RecoveryVaultWatcherTest, WatchesEachFolderAndItsFirstListedSubfolders) {
    // These 40 entries and the two skipped folders below make 42, more than the 32 that are looked
    // at.
    for (int i = 0; i < 20; ++i) {
        fs::create_directories(docs() / ("folder" + std::to_string(i)));
        testsupport::writeFile(docs() / ("file" + std::to_string(i)), "x");
    }
    fs::create_directories(docs() / "node_modules");
    fs::create_directories(docs() / ".git");
    fs::create_directories(docs() / "folder0" / "deeper");
    fs::create_directories(dir_ / "other");
    // This folder is never created, and it is missing from the expected list.
    engine_->addProtectedFolder((dir_ / "gone").string());
    engine_->addProtectedFolder((dir_ / "other").string());

    std::vector<std::string> expected{docs().string()};
    std::size_t listed = 0;
    for (const auto& entry : fs::directory_iterator(docs())) {
        // Plain files and skipped names use up the limit too. The listing order is unspecified, so
        // the expected list is built from the same kind of listing instead of fixed names.
        if (listed++ == 32) break;
        const auto name = entry.path().filename().string();
        if (entry.is_directory() && name != "node_modules" && name != ".git") expected.push_back(entry.path());
    }
    expected.push_back((dir_ / "other").string());
    start();
    EXPECT_EQ(monitors_.watched(), expected);
}

TEST_F(RecoveryVaultWatcherTest, FoldersThatCannotBeWatchedAreSkipped) {
    fs::create_directories(docs() / "private");
    monitors_.refused = {(docs() / "private").string()};
    start();
    EXPECT_EQ(monitors_.watched(), std::vector<std::string>{docs().string()});

    monitors_.refused.insert(docs().string());
    start();
    // When not even the protected folder itself can be watched, no monitor is kept.
    EXPECT_FALSE(monitors_.fire());
}

// A vault kept in a protected folder is not watched: its own saves would otherwise start snapshots.
TEST_F(RecoveryVaultWatcherTest, TheVaultsOwnFolderIsNotWatched) {
    fs::create_directories(docs() / "Safe");
    fs::create_directories(docs() / "Work");
    const auto inside = RecoveryVaultEngine::create(docs() / "Safe", clock_, monitors_.factory());
    inside->addProtectedFolder(docs().string());
    inside->startWatching([] {});
    auto watched = monitors_.watched();
    // Subfolders come in listing order, which is unspecified, so both sides are compared sorted.
    std::sort(watched.begin(), watched.end());
    EXPECT_EQ(watched, (std::vector<std::string>{docs().string(), (docs() / "Work").string()}));
}

}  // namespace
