#include <algorithm>
#include <chrono>

#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/APFSSnapshotRescueEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/FileTreeWalk.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"

namespace pelorin {
namespace {

// Copies keep their dates only to within the resolution of the file system they went through.
constexpr std::chrono::duration<double> kDateTolerance{2.0};

bool differs(const FileTreeEntry& snapshotCopy, const FileTreeEntry& live) {
    if (snapshotCopy.size != live.size) return true;
    if (!snapshotCopy.modifiedAt || !live.modifiedAt) return false;
    const auto apart = *snapshotCopy.modifiedAt > *live.modifiedAt ? *snapshotCopy.modifiedAt - *live.modifiedAt
                                                                    : *live.modifiedAt - *snapshotCopy.modifiedAt;
    return apart > kDateTolerance;
}

// Deleted files first, then larger files first; ties keep the walk order.
void sortByImportance(std::vector<SnapshotDiffEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const SnapshotDiffEntry& a, const SnapshotDiffEntry& b) {
        if (a.status != b.status) return a.status == SnapshotDiffEntry::DiffStatus::deletedFromLive;
        return a.fileSize > b.fileSize;
    });
}

}  // namespace

std::vector<SnapshotDiffEntry> APFSSnapshotRescueEngine::diffSnapshotFolder(const std::string& snapshotID,
                                                                            const std::string& snapshotDirectory,
                                                                            const std::string& liveDirectory,
                                                                            std::int64_t maxEntries) const {
    const auto snapshotRoot = paths::standardized(snapshotDirectory);
    const auto liveRoot = paths::standardized(liveDirectory);
    const auto prefix = snapshotRoot.ends_with('/') ? snapshotRoot : snapshotRoot + "/";

    std::vector<SnapshotDiffEntry> entries;
    walkFileTree(snapshotRoot, [&](const FileTreeEntry& item) {
        if (static_cast<std::int64_t>(entries.size()) >= maxEntries) return FileTreeStep::stop;
        if (item.kind != FileTreeEntry::Kind::regularFile) return FileTreeStep::proceed;
        const auto itemPath = paths::standardized(item.path.string());
        if (!itemPath.starts_with(prefix)) return FileTreeStep::proceed;
        const auto relativePath = itemPath.substr(prefix.size());
        const auto livePath = (std::filesystem::path(liveRoot) / relativePath).string();

        SnapshotDiffEntry::DiffStatus status = SnapshotDiffEntry::DiffStatus::deletedFromLive;
        if (const auto live = readFileTreeEntry(livePath, /*followSymbolicLink=*/true)) {
            if (!differs(item, *live)) return FileTreeStep::proceed;
            status = SnapshotDiffEntry::DiffStatus::modifiedInLive;
        }
        entries.emplace_back(host::Uuid::random(), snapshotID, relativePath, itemPath, livePath, item.size,
                             item.modifiedAt, status,
                             FileSignatureCatalog::category(paths::pathExtension(item.name)));
        return FileTreeStep::proceed;
    });
    sortByImportance(entries);
    return entries;
}

}  // namespace pelorin
