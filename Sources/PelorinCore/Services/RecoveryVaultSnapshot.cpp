// Capturing the new and changed files of protected folders.

#include <sys/stat.h>

#include <chrono>
#include <unordered_map>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "PelorinCore/Services/FileCloning.hpp"
#include "PelorinCore/Services/RecoveryVaultEngine.hpp"

namespace pelorin {
namespace {

using TimePoint = std::chrono::system_clock::time_point;
using KnownRevisions = std::unordered_map<std::string, std::vector<RecoveryVaultEntry>>;

TimePoint modificationTime(const struct stat& info) {
    const auto sinceEpoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch));
}

// Keys are in composed form, so a name with "é" as one code point or as "e" plus an accent finds
// the same revisions; hasUnchangedRevision has to look up the same form.
KnownRevisions revisionsByPath(std::vector<RecoveryVaultEntry> entries) {
    KnownRevisions known;
    for (auto& entry : entries) known[host::canonicallyComposed(entry.originalPath)].push_back(std::move(entry));
    return known;
}

// The folder's items depth first, each folder's contents right after it, in listing order. A folder
// that cannot be listed is passed over.
class FolderWalk {
public:
    explicit FolderWalk(const std::filesystem::path& folder) {
        std::error_code error;
        std::filesystem::directory_iterator top(folder, error);
        if (!error) stack_.push_back(std::move(top));
    }

    bool started() const { return !stack_.empty(); }

    std::optional<std::filesystem::path> next() {
        while (!stack_.empty()) {
            auto& level = stack_.back();
            if (level == std::filesystem::directory_iterator()) {
                stack_.pop_back();
                continue;
            }
            auto item = level->path();
            std::error_code error;
            // The level moves on before its item is handed out, so a folder the caller enters is
            // walked first and the parent then resumes at the following item. After a failed step
            // the rest of that level is given up.
            level.increment(error);
            if (error) level = std::filesystem::directory_iterator();
            return item;
        }
        return std::nullopt;
    }

    void enter(const std::filesystem::path& folder) {
        std::error_code error;
        std::filesystem::directory_iterator contents(folder, error);
        if (!error) stack_.push_back(std::move(contents));
    }

private:
    std::vector<std::filesystem::directory_iterator> stack_;
};

// True when some stored revision, not just the newest, has the same size and nearly the same time
// and its copy still exists; if the copy is gone, the file is captured anew.
bool hasUnchangedRevision(const KnownRevisions& known, const std::string& path, std::int64_t size, TimePoint modified,
                          const std::function<bool(const RecoveryVaultEntry&)>& copyExists) {
    const auto it = known.find(host::canonicallyComposed(path));
    if (it == known.end()) return false;
    for (const auto& revision : it->second) {
        // The times must be less than one second apart either way: against 10.0 s, 10.9 s matches
        // and 11.0 s does not.
        const auto apart = revision.originalModifiedAt - modified;
        if (revision.byteLength == size && apart < std::chrono::seconds(1) && apart > -std::chrono::seconds(1) &&
            copyExists(revision)) {
            return true;
        }
    }
    return false;
}

}  // namespace

RecoveryVaultEngine::SnapshotCounts RecoveryVaultEngine::snapshotFolder(std::string_view path, std::int64_t maxFiles) {
    // The entries' paths grow from this one, and loadVaultIndex later drops entries whose paths
    // are not in standardised form.
    const std::filesystem::path folder = paths::standardized(path);
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return {};
    std::filesystem::create_directories(blobsDirectory_, error);

    std::int64_t maxSingleFileBytes = 0;
    std::vector<RecoveryVaultEntry> entries;
    {
        std::lock_guard lock(stateLock_);
        maxSingleFileBytes = state_.config.maxSingleFileBytes;
        entries = state_.entries;
    }
    const KnownRevisions known = revisionsByPath(std::move(entries));
    const auto copyExists = [this](const RecoveryVaultEntry& entry) {
        std::error_code ignored;
        return std::filesystem::exists(blobURL(entry), ignored);
    };

    FolderWalk walk(folder);
    if (!walk.started()) return {};
    std::int64_t counter = 0;
    SnapshotCounts counts;
    std::vector<RecoveryVaultEntry> captured;
    while (const auto item = walk.next()) {
        // Only files that pass the type, name and size checks are counted, whether they end up
        // captured, unchanged or failed to copy; folders and links use up nothing of the limit.
        if (counter >= maxFiles) break;
        struct stat info {};
        // lstat does not follow links, so a symlink is neither a folder nor a regular file here
        // and is passed over, and a link to a parent folder cannot make the walk loop.
        if (::lstat(item->c_str(), &info) != 0) continue;
        const std::string name = item->filename().string();
        if (S_ISDIR(info.st_mode)) {
            if (!skippedDirs().contains(name) && !isVaultFolder(*item)) walk.enter(*item);
            continue;
        }
        if (!S_ISREG(info.st_mode) || skippedNames().contains(name)) continue;
        const std::int64_t size = info.st_size;
        if (size < 1 || size > maxSingleFileBytes) continue;
        ++counter;

        const std::string itemPath = item->string();
        const TimePoint modified = modificationTime(info);
        if (hasUnchangedRevision(known, itemPath, size, modified, copyExists)) {
            ++counts.unchanged;
            continue;
        }
        const std::string extension = host::lowercased(paths::pathExtension(name));
        const host::Uuid id = host::Uuid::random();
        const std::string blobName = vaultBlobName(id, extension);
        FileCopyKind kind = FileCopyKind::copy;
        try {
            // The index written below names the copy: it must be on the medium first.
            kind = cloneOrCopyFile(*item, blobsDirectory_ / blobName, CopyDurability::flushed);
        } catch (const std::exception&) {
            continue;  // tried again by the next snapshot
        }
        // Size and time are those read before the copy. If a write meanwhile moves them beyond the
        // tolerance, the next snapshot sees the difference and captures the file again.
        captured.emplace_back(id, itemPath, folder.string(), name, extension, FileSignatureCatalog::category(extension),
                              blobName, size, modified, clock_.wallNow(), kind == FileCopyKind::clone);
    }

    counts.captured = static_cast<std::int64_t>(captured.size());
    if (!captured.empty()) {
        {
            std::lock_guard lock(stateLock_);
            // Appended to the current state, not written over it, so changes made by other threads
            // during the walk are kept.
            for (auto& entry : captured) state_.entries.push_back(std::move(entry));
        }
        // Pruning comes after the copies exist, as it drops entries without one, and before
        // saving, so the index holds the trimmed list.
        pruneToRetentionLimits();
        saveToDisk();
    }
    return counts;
}

RecoveryVaultEngine::SnapshotCounts RecoveryVaultEngine::snapshotAllProtectedFolders(std::int64_t maxFilesPerFolder) {
    std::vector<std::string> folders;
    {
        std::lock_guard lock(stateLock_);
        // The list is copied because snapshotFolder takes the state lock itself and std::mutex is
        // not recursive. The limit applies to each folder: two folders with a limit of 3000 allow
        // 6000 files.
        folders = state_.config.protectedFolders;
    }
    SnapshotCounts total;
    for (const auto& folder : folders) {
        const auto counts = snapshotFolder(folder, maxFilesPerFolder);
        total.captured += counts.captured;
        total.unchanged += counts.unchanged;
    }
    // snapshotFolder prunes only after a capture, so this covers a run in which nothing was new.
    pruneToRetentionLimits();
    return total;
}

}  // namespace pelorin
