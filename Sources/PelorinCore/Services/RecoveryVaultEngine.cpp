/*
 * Manages the state of a vault of file copies: its settings, its list of entries and the stored
 * files they refer to. The state is loaded from the index file on construction, lives in memory
 * under stateLock_, and is written back after each change made here. Changing methods follow one
 * pattern: alter the state under the lock, release it, delete the files no longer listed, then
 * save. saveToDisk and pruneToRetentionLimits take the lock themselves, so they are called without
 * it.
 */
#include "PelorinCore/Services/RecoveryVaultEngine.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>

#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "PelorinCore/Services/PelorinSupportFolder.hpp"

namespace pelorin {
namespace {

constexpr std::int64_t minimumVaultBytes = 104'857'600;     // 100 MiB
constexpr std::int64_t minimumSingleFileBytes = 1'048'576;  // 1 MiB
constexpr std::int64_t maximumRevisions = 20;

// Deletes as many of the files as it can: a missing or undeletable one is passed over, so it
// cannot keep the others from being removed or the index from being saved.
void removeFiles(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

}  // namespace

const std::set<std::string_view>& RecoveryVaultEngine::skippedDirs() {
    // Built once on first use; the views point at string literals, so they stay valid for the
    // whole run. Lookups are exact and case-sensitive.
    static const std::set<std::string_view> names{".git",   ".svn",        ".hg",    "node_modules",
                                                  ".build", "DerivedData", ".Trash", "RecoveryVault"};
    return names;
}

const std::set<std::string_view>& RecoveryVaultEngine::skippedNames() {
    static const std::set<std::string_view> names{".DS_Store", ".localized"};
    return names;
}

// make_shared needs a constructor it can call from outside the class, hence the Passkey that is
// handed over here.
std::shared_ptr<RecoveryVaultEngine> RecoveryVaultEngine::create(
    const std::optional<std::filesystem::path>& baseDirectory, host::Clock& clock, FolderMonitorFactory monitors) {
    return std::make_shared<RecoveryVaultEngine>(Passkey{}, baseDirectory, clock, std::move(monitors));
}

// Members are initialised in the order of their declaration, so baseDirectory_ must stay declared
// before the two paths derived from it.
RecoveryVaultEngine::RecoveryVaultEngine(Passkey, const std::optional<std::filesystem::path>& baseDirectory,
                                         host::Clock& clock, FolderMonitorFactory monitors)
    : baseDirectory_(
          paths::standardized((baseDirectory ? *baseDirectory : pelorinSupportFolder() / "RecoveryVault").string())),
      blobsDirectory_(baseDirectory_ / "blobs"),
      indexFileURL_(baseDirectory_ / "vault-index.json"),
      clock_(clock),
      makeMonitor_(std::move(monitors)),
      watcherQueue_(clock) {
    // When no index can be loaded, state_ keeps its default values.
    if (auto stored = loadVaultIndex(indexFileURL_)) state_ = std::move(*stored);
}

RecoveryVaultEngine::~RecoveryVaultEngine() {
    // Watching ends while the queue still runs; only then is the queue stopped, and both happen
    // before any member is destroyed.
    stopWatching();
    watcherQueue_.stop();
}

RecoveryVaultConfig RecoveryVaultEngine::currentConfig() const {
    std::lock_guard lock(stateLock_);
    return state_.config;
}

// Returns a sorted copy: entries whose original is gone come first, and within each group the
// newest capture leads. A deleted entry from Monday thus precedes a live one from Tuesday.
std::vector<RecoveryVaultEntry> RecoveryVaultEngine::allEntries() const {
    std::vector<RecoveryVaultEntry> entries;
    {
        // The lock covers only the copying, so the checks and the sorting below do not hold up
        // other threads.
        std::lock_guard lock(stateLock_);
        entries = state_.entries;
    }
    struct Keyed {
        bool deleted;
        RecoveryVaultEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (auto& entry : entries) {
        // Asked once per entry and kept, because an answer that changed during the sort would
        // break the consistent ordering stable_sort requires.
        const bool deleted = entry.isDeletedFromOriginalPath();
        keyed.push_back({deleted, std::move(entry)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.deleted != b.deleted) return a.deleted;
        return a.entry.capturedAt > b.entry.capturedAt;
    });
    entries.clear();
    for (auto& item : keyed) entries.push_back(std::move(item.entry));
    return entries;
}

// Works on a copy of the state, so all figures describe the same moment of the list. Byte sums
// saturate at the limit instead of overflowing.
RecoveryVaultSummary RecoveryVaultEngine::summary() const {
    PersistedVaultState copy;
    {
        std::lock_guard lock(stateLock_);
        copy = state_;
    }
    RecoveryVaultSummary summary;
    summary.protectedFoldersCount = static_cast<std::int64_t>(copy.config.protectedFolders.size());
    summary.totalEntries = static_cast<std::int64_t>(copy.entries.size());
    for (const auto& entry : copy.entries) {
        summary.totalLogicalBytes = host::saturatingAdd(summary.totalLogicalBytes, entry.byteLength);
        // Each entry counts as either deleted or live, so those two counts add up to totalEntries;
        // clones are counted across both.
        if (entry.isDeletedFromOriginalPath()) {
            ++summary.deletedEntriesCount;
            summary.deletedRetainedBytes = host::saturatingAdd(summary.deletedRetainedBytes, entry.byteLength);
        } else {
            ++summary.liveProtectedCount;
        }
        if (entry.usedAPFSClone) ++summary.apfsClonedCount;
    }
    return summary;
}

void RecoveryVaultEngine::addProtectedFolder(std::string_view path) {
    // Standardized before any comparison, so that different spellings of one path meet the checks
    // in the same form. An empty path and the root are refused without a message.
    const std::string folder = paths::standardized(path);
    // A plain text prefix: a folder whose name merely extends the vault's is refused as well.
    if (folder.empty() || folder == "/" || paths::hasCanonicalPrefix(folder, baseDirectory_.string())) return;
    {
        std::lock_guard lock(stateLock_);
        auto& folders = state_.config.protectedFolders;
        const bool known =
            std::ranges::any_of(folders, [&](const auto& f) { return paths::canonicallyEqual(f, folder); });
        if (!known) folders.push_back(folder);
    }
    saveToDisk();
}

// Takes the folder out of the settings. Its entries and their stored files stay unless
// purgeEntries is set.
void RecoveryVaultEngine::removeProtectedFolder(std::string_view path, bool purgeEntries) {
    const std::string folder = paths::standardized(path);
    std::vector<std::filesystem::path> copies;
    {
        std::lock_guard lock(stateLock_);
        std::erase_if(state_.config.protectedFolders,
                      [&](const auto& f) { return paths::canonicallyEqual(f, folder); });
        if (purgeEntries) {
            std::erase_if(state_.entries, [&](const RecoveryVaultEntry& entry) {
                if (!paths::canonicallyEqual(entry.protectedFolderPath, folder)) return false;
                // The path is worked out while the entry still exists; the file itself is deleted
                // only after the lock is released.
                copies.push_back(blobURL(entry));
                return true;
            });
        }
    }
    removeFiles(copies);
    saveToDisk();
}

void RecoveryVaultEngine::setAutoWatchEnabled(bool enabled) {
    {
        std::lock_guard lock(stateLock_);
        state_.config.autoWatchEnabled = enabled;
    }
    saveToDisk();
}

// An absent argument leaves its limit alone. The two byte limits ignore values below their
// minimum, so 50,000,000 for the vault changes nothing, while the revision count is moved into
// range: 0 becomes 1 and 50 becomes 20.
void RecoveryVaultEngine::updateRetentionLimits(std::optional<std::int64_t> maxVaultBytes,
                                                std::optional<std::int64_t> maxSingleFileBytes,
                                                std::optional<std::int64_t> maxRevisionsPerFile) {
    {
        std::lock_guard lock(stateLock_);
        auto& config = state_.config;
        if (maxVaultBytes && *maxVaultBytes >= minimumVaultBytes) config.maxVaultBytes = *maxVaultBytes;
        if (maxSingleFileBytes && *maxSingleFileBytes >= minimumSingleFileBytes) {
            config.maxSingleFileBytes = *maxSingleFileBytes;
        }
        if (maxRevisionsPerFile)
            config.maxRevisionsPerFile = std::clamp<std::int64_t>(*maxRevisionsPerFile, 1, maximumRevisions);
    }
    // Runs before saving, so the index written already reflects the tighter limits.
    pruneToRetentionLimits();
    saveToDisk();
}

void RecoveryVaultEngine::deleteEntry(const RecoveryVaultEntry& entry) {
    {
        std::lock_guard lock(stateLock_);
        // The list is matched by id alone, so a caller's copy with other outdated fields still
        // removes the right entry.
        std::erase_if(state_.entries, [&](const RecoveryVaultEntry& e) { return e.id == entry.id; });
    }
    removeFiles({blobURL(entry)});
    saveToDisk();
}

void RecoveryVaultEngine::purgeAllEntries() {
    std::vector<std::filesystem::path> copies;
    {
        std::lock_guard lock(stateLock_);
        // The paths must be gathered before the list is cleared, as they are derived from the
        // entries.
        for (const auto& entry : state_.entries) copies.push_back(blobURL(entry));
        state_.entries.clear();
    }
    removeFiles(copies);
    saveToDisk();
}

// Compares device and inode numbers, so the vault is recognised through a symbolic link or another
// spelling of its path. If either folder cannot be examined, the answer is false.
bool RecoveryVaultEngine::isVaultFolder(const std::filesystem::path& folder) const {
    struct stat vault {};
    struct stat other {};
    return ::stat(baseDirectory_.c_str(), &vault) == 0 && ::stat(folder.c_str(), &other) == 0 &&
           vault.st_dev == other.st_dev && vault.st_ino == other.st_ino;
}

// Copies the state under the lock and writes it without, so slow disk access does not block
// readers.
void RecoveryVaultEngine::saveToDisk() {
    PersistedVaultState copy;
    {
        std::lock_guard lock(stateLock_);
        copy = state_;
    }
    saveVaultIndex(indexFileURL_, copy);
}

// Drops entries in three steps: those whose stored file is missing, those beyond the revision
// count of their original path, and deleted ones that do not fit the byte limit. Stored files of
// the last two are collected and removed once the lock is released. Saving is left to the caller.
void RecoveryVaultEngine::pruneToRetentionLimits() {
    std::vector<std::filesystem::path> doomed;
    {
        std::lock_guard lock(stateLock_);
        auto& entries = state_.entries;
        std::erase_if(entries, [&](const RecoveryVaultEntry& entry) {
            std::error_code error;
            return !std::filesystem::exists(blobURL(entry), error);
        });

        // An index may carry a count below one; the newest revision of a file is always kept.
        const auto revisions = static_cast<std::size_t>(std::max<std::int64_t>(state_.config.maxRevisionsPerFile, 1));
        std::vector<std::vector<RecoveryVaultEntry>> groups;
        std::unordered_map<std::string, std::size_t> groupOfPath;
        for (auto& entry : entries) {
            // Paths are grouped by their composed Unicode form, so two encodings of the same
            // accented name count as one file. For a new path, groups.size() is the index of the
            // group added right after.
            const auto [at, added] =
                groupOfPath.try_emplace(host::canonicallyComposed(entry.originalPath), groups.size());
            if (added) groups.emplace_back();
            groups[at->second].push_back(std::move(entry));
        }
        const auto newestFirst = [](const RecoveryVaultEntry& a, const RecoveryVaultEntry& b) {
            return a.capturedAt > b.capturedAt;
        };
        std::vector<RecoveryVaultEntry> kept;
        for (auto& group : groups) {
            std::stable_sort(group.begin(), group.end(), newestFirst);
            for (std::size_t i = 0; i < group.size(); ++i) {
                // The group is sorted newest first, so with a limit of 2 the entries at positions
                // 0 and 1 stay and the older ones go.
                if (i < revisions) {
                    kept.push_back(std::move(group[i]));
                } else {
                    doomed.push_back(blobURL(group[i]));
                }
            }
        }

        // Sorted again across all files, so the byte limit below is spent on the most recent
        // captures first.
        std::stable_sort(kept.begin(), kept.end(), newestFirst);
        std::vector<RecoveryVaultEntry> result;
        std::int64_t retainedBytes = 0;
        for (auto& entry : kept) {
            // An entry whose original still exists is kept whatever its size and does not count
            // against the limit.
            if (!entry.isDeletedFromOriginalPath()) {
                result.push_back(std::move(entry));
            } else if (host::saturatingAdd(retainedBytes, entry.byteLength) <= state_.config.maxVaultBytes ||
                       result.empty()) {
                retainedBytes = host::saturatingAdd(retainedBytes, entry.byteLength);
                result.push_back(std::move(entry));
            } else {
                doomed.push_back(blobURL(entry));
            }
        }
        // The entries were moved out of the old list during grouping, so it holds only emptied
        // objects until this assignment.
        entries = std::move(result);
    }
    removeFiles(doomed);
}

}  // namespace pelorin
