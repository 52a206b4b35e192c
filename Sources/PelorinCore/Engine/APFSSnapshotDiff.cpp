/*
 * Walks a snapshot folder, pairs each regular file with the same relative path under the live
 * folder, and records it when the live file is missing or differs. Size and date alone decide, so
 * a change that keeps both goes unreported. Sorting comes after the walk: when the limit cuts it
 * short, the result holds the first differences met, not the most important ones.
 */
#include <algorithm>
#include <chrono>

#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/APFSSnapshotRescueEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/RescueFolderWalk.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"

namespace pelorin {
namespace {

// Copies keep their dates only to within the resolution of the file system they went through.
constexpr std::chrono::duration<double> kDateTolerance{2.0};

// An unknown or negative size counts as 0, as does anything that is not a regular file.
std::int64_t regularFileSize(const RescueFolderEntry& entry) {
    return entry.isRegularFile ? std::max<std::int64_t>(entry.size.value_or(0), 0) : 0;
}

bool differs(const RescueFolderEntry& snapshotCopy, const RescueFolderEntry& live) {
    if (regularFileSize(snapshotCopy) != regularFileSize(live)) return true;
    // With equal sizes and a date missing on either side, there is no evidence of a change.
    if (!snapshotCopy.modifiedAt || !live.modifiedAt) return false;
    const auto apart = *snapshotCopy.modifiedAt > *live.modifiedAt ? *snapshotCopy.modifiedAt - *live.modifiedAt
                                                                    : *live.modifiedAt - *snapshotCopy.modifiedAt;
    // Exactly 2.0 seconds apart still counts as the same; 2.5 seconds does not.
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
    // The closing slash keeps "/snap/a" from matching "/snap/ab/x"; the root "/" already has one.
    const auto prefix = snapshotRoot.ends_with('/') ? snapshotRoot : snapshotRoot + "/";

    std::vector<SnapshotDiffEntry> entries;
    walkRescueFolder(snapshotRoot, [&](const RescueFolderEntry& item) {
        // Checked before each item, so a limit of 0 or less gives an empty result.
        if (static_cast<std::int64_t>(entries.size()) >= maxEntries) return RescueWalkStep::stop;
        if (!item.valuesRead || !item.isRegularFile) return RescueWalkStep::proceed;
        const auto itemPath = paths::standardized(item.path.string());
        if (!itemPath.starts_with(prefix)) return RescueWalkStep::proceed;
        const auto relativePath = itemPath.substr(prefix.size());
        const auto livePath = (std::filesystem::path(liveRoot) / relativePath).string();

        // Whether a file lies at the live path is asked through links, as opening it would.
        SnapshotDiffEntry::DiffStatus status = SnapshotDiffEntry::DiffStatus::deletedFromLive;
        std::error_code error;
        // canonical() resolves links and fails on a missing path or a dangling link, which leaves
        // the status at deletedFromLive.
        if (const auto liveTarget = std::filesystem::canonical(livePath, error); !error) {
            const auto live = rescueFolderEntry(liveTarget);
            // A live item that exists but cannot be read is left out, since no difference can be
            // shown.
            if (!live.valuesRead || !differs(item, live)) return RescueWalkStep::proceed;
            status = SnapshotDiffEntry::DiffStatus::modifiedInLive;
        }
        entries.emplace_back(host::Uuid::random(), snapshotID, relativePath, itemPath, livePath,
                             regularFileSize(item), item.modifiedAt, status,
                             FileSignatureCatalog::category(paths::pathExtension(item.path.filename().string())));
        return RescueWalkStep::proceed;
    });
    sortByImportance(entries);
    return entries;
}

}  // namespace pelorin
