// Watching the protected folders and snapshotting them once their changes settle.

#include <chrono>

#include "PelorinCore/Services/RecoveryVaultEngine.hpp"

namespace pelorin {
namespace {

constexpr auto settleTime = std::chrono::milliseconds(1500);
constexpr std::size_t maxListedNames = 32;
constexpr std::int64_t maxFilesPerRefresh = 3000;

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

// The folder itself comes first. Files and skipped names use up the 32 looks too, so a listing
// that starts with 30 files yields at most two subfolders.
std::vector<std::string> RecoveryVaultEngine::watchListOf(const std::string& folder) const {
    std::vector<std::string> watchList{folder};
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    std::size_t listed = 0;
    // Only the first names of the listing are looked at, whatever they are, so a huge folder costs little.
    for (; !error && listing != std::filesystem::directory_iterator() && listed < maxListedNames;
         listing.increment(error), ++listed) {
        const auto child = listing->path();
        if (!skippedDirs().contains(child.filename().string()) && isFolder(child) && !isVaultFolder(child)) {
            watchList.push_back(child.string());
        }
    }
    return watchList;
}

void RecoveryVaultEngine::startWatching(std::function<void()> onChange) {
    // Comes before the auto-watch check, so a start with watching disabled still ends the earlier
    // watch.
    stopWatching();
    RecoveryVaultConfig config;
    {
        std::lock_guard lock(stateLock_);
        config = state_.config;
    }
    if (!config.autoWatchEnabled) return;

    std::unique_ptr<host::FolderEventMonitor> monitor;
    try {
        // The engine owns the monitor, so the callback holds only a weak reference; a strong one
        // would make a cycle that keeps both alive.
        monitor = makeMonitor_([weak = weak_from_this(), onChange] {
            if (const auto engine = weak.lock()) engine->scheduleDebouncedRefresh(onChange);
        });
    } catch (const std::exception&) {
        return;  // no watching without a monitor, as when no folder can be opened
    }
    bool watchingAny = false;
    for (const auto& folder : config.protectedFolders) {
        std::error_code error;
        if (!std::filesystem::exists(folder, error)) continue;
        // The call to watch stands first in the expression: the other way round, one success would
        // short-circuit every later call.
        for (const auto& path : watchListOf(folder)) watchingAny = monitor->watch(path) || watchingAny;
    }
    if (!watchingAny) return;
    std::lock_guard lock(watcherLock_);
    monitor_ = std::move(monitor);
}

void RecoveryVaultEngine::stopWatching() {
    std::unique_ptr<host::FolderEventMonitor> monitor;
    {
        std::lock_guard lock(watcherLock_);
        monitor = std::move(monitor_);
        // Tasks already queued carry an older number and do nothing when they run.
        ++debounceGen_;
    }
    monitor.reset();  // outside the lock: a change being reported may be waiting for it
}

// Each change takes a new number and queues a task, and only the task with the latest number goes
// on: changes at 0, 1 and 2 s queue tasks for 1.5, 2.5 and 3.5 s, and only the last one snapshots.
void RecoveryVaultEngine::scheduleDebouncedRefresh(const std::function<void()>& onChange) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(watcherLock_);
        generation = ++debounceGen_;
    }
    watcherQueue_.schedule(settleTime, [weak = weak_from_this(), generation, onChange] {
        const auto engine = weak.lock();
        if (!engine) return;
        {
            std::lock_guard lock(engine->watcherLock_);
            // The lock is released before the snapshot, which takes the state lock, and before
            // onChange, which could otherwise not call stopWatching without a deadlock.
            if (engine->debounceGen_ != generation || !engine->monitor_) return;
        }
        engine->snapshotAllProtectedFolders(maxFilesPerRefresh);
        if (onChange) onChange();
    });
}

}  // namespace pelorin
