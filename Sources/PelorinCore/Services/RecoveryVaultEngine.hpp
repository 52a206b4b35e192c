#pragma once
// The recovery vault: safety copies of the files in folders the user protects, so a file deleted or
// overwritten later can still be restored. Copies are clones where the file system can share blocks
// and plain copies otherwise. The vault is one folder with the copies in "blobs" and an index,
// "vault-index.json"; it can watch the protected folders and snapshot them once changes settle.
//
// Every operation may be called from any thread. The state lock is held only to read or replace
// the state; file work happens on copies of it. Saving the index reports no failure.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "HostPlatform/DelayedTaskQueue.hpp"
#include "HostPlatform/FolderEvents.hpp"
#include "PelorinCore/Models/RecoveryVaultConfig.hpp"
#include "PelorinCore/Models/RecoveryVaultEntry.hpp"
#include "PelorinCore/Models/RecoveryVaultSummary.hpp"
#include "PelorinCore/Services/RecoveryVaultIndex.hpp"

namespace pelorin {

class RecoveryVaultEngine : public std::enable_shared_from_this<RecoveryVaultEngine> {
    struct Passkey {};

public:
    struct SnapshotCounts {
        std::int64_t captured = 0;
        std::int64_t unchanged = 0;
        bool operator==(const SnapshotCounts&) const = default;
    };
    using FolderMonitorFactory =
        std::function<std::unique_ptr<host::FolderEventMonitor>(host::FolderEventMonitor::Handler)>;

    // Folders with these names are never entered by a snapshot, nor watched.
    static const std::set<std::string_view>& skippedDirs();
    // Files with these names are never captured.
    static const std::set<std::string_view>& skippedNames();

    // Without a folder, the vault lives in "Brantovel/Pelorin/RecoveryVault" under the user's
    // Application Support folder. Reads the index when it decodes; an index that is there but cannot
    // be read as one is moved aside, so no save ever overwrites it. Creates nothing. Capture times and
    // the watcher's debounce come from `clock`, which must outlive the engine; `monitors` makes the
    // watcher's folder monitors.
    static std::shared_ptr<RecoveryVaultEngine> create(
        const std::optional<std::filesystem::path>& baseDirectory = std::nullopt,
        host::Clock& clock = host::SystemClock::shared(), FolderMonitorFactory monitors = host::makeFolderEventMonitor);

    RecoveryVaultEngine(Passkey, const std::optional<std::filesystem::path>& baseDirectory, host::Clock& clock,
                        FolderMonitorFactory monitors);
    // Stops watching; pending refreshes never run.
    ~RecoveryVaultEngine();
    RecoveryVaultEngine(const RecoveryVaultEngine&) = delete;
    RecoveryVaultEngine& operator=(const RecoveryVaultEngine&) = delete;

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }
    std::filesystem::path blobURL(const RecoveryVaultEntry& entry) const {
        return blobsDirectory_ / entry.vaultBlobName;
    }

    RecoveryVaultConfig currentConfig() const;
    // Entries of deleted originals first, then the others; newest capture first within each group.
    std::vector<RecoveryVaultEntry> allEntries() const;
    RecoveryVaultSummary summary() const;

    // Refuses, silently, the empty text, "/" and anything inside the vault's own folder.
    void addProtectedFolder(std::string_view path);
    void removeProtectedFolder(std::string_view path, bool purgeEntries);
    // Takes effect at the next startWatching.
    void setAutoWatchEnabled(bool enabled);
    // The byte limits are taken only from 100 MiB and 1 MiB up; revisions are clamped to 1…20.
    // Then runs the retention pass and saves.
    void updateRetentionLimits(std::optional<std::int64_t> maxVaultBytes,
                               std::optional<std::int64_t> maxSingleFileBytes,
                               std::optional<std::int64_t> maxRevisionsPerFile);

    // Captures new and changed files; `maxFiles` bounds the candidate files examined per folder.
    SnapshotCounts snapshotAllProtectedFolders(std::int64_t maxFilesPerFolder);
    SnapshotCounts snapshotFolder(std::string_view path, std::int64_t maxFiles);

    // Copies the stored file back: into `destinationDirectory` when given and not empty, else to its
    // original path, or beside it as "name_restore1.ext" … when that is taken. Returns where it went.
    // Throws RecoverySafetyError (copy missing) or the file system's error.
    std::filesystem::path restoreEntry(const RecoveryVaultEntry& entry,
                                       const std::optional<std::string>& toDestinationDirectory = std::nullopt);
    void deleteEntry(const RecoveryVaultEntry& entry);
    // Every entry and copy goes; the protected folders and limits stay.
    void purgeAllEntries();

    // Watches each protected folder and up to 32 of its first-level subfolders (when the
    // configuration allows), and 1.5 seconds after changes stop snapshots all protected folders and
    // calls `onChange` on the watcher's queue. Starting again first stops the earlier watch.
    void startWatching(std::function<void()> onChange);
    // Pending refreshes are voided.
    void stopWatching();

private:
    void saveToDisk();
    // Drops entries whose copy is gone, keeps the newest revisions per path, and keeps the copies of
    // deleted originals within the byte budget. Saves nothing.
    void pruneToRetentionLimits();
    void scheduleDebouncedRefresh(const std::function<void()>& onChange);
    std::vector<std::string> watchListOf(const std::string& folder) const;
    // Whether a folder is the vault's own, whatever its name or the path it is reached by (a vault kept
    // inside a protected folder is neither copied nor watched).
    bool isVaultFolder(const std::filesystem::path& folder) const;
    const std::filesystem::path baseDirectory_;
    const std::filesystem::path blobsDirectory_;
    const std::filesystem::path indexFileURL_;
    host::Clock& clock_;

    mutable std::mutex stateLock_;
    PersistedVaultState state_;

    // Never held together with the state lock.
    mutable std::mutex watcherLock_;
    std::unique_ptr<host::FolderEventMonitor> monitor_;  // null while idle
    std::uint64_t debounceGen_ = 0;
    FolderMonitorFactory makeMonitor_;
    host::DelayedTaskQueue watcherQueue_;
};

}  // namespace pelorin
