/*
 * Finds trash and auto-save copies that go with a scanned folder. The folder's place decides the
 * way: on a mounted volume only that volume's trash folders count, in the home folder the quick
 * scavenger searches the user's places, and elsewhere there is nothing. Both ways use
 * QuickScavengerEngine for the search itself.
 */
#include "PelorinCore/Engine/FolderTrashScan.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "PelorinCore/Engine/QuickScavengerEngine.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"

namespace pelorin::FolderTrashScan {
namespace {

namespace fs = std::filesystem;

// Upper bound for the home search, applied even if the caller has more room left.
constexpr std::int64_t kMostHomeItems = 500;

bool somethingAt(const fs::path& path) {
    // Errors count as nothing there, so an unreadable trash is left out and does not throw.
    std::error_code error;
    return fs::exists(path, error);
}

// The mount point of the volume below one of the volume folders that holds `folderPath`.
std::optional<fs::path> volumeRootOf(const RescueLocations& locations, const std::string& folderPath) {
    for (const auto& volumes : locations.volumeFolders) {
        const auto base = paths::standardized(volumes.string());
        // The folder holding the volumes is not itself a volume, so a scan of it matches none.
        if (base.empty() || folderPath == base || !paths::isSameOrInside(folderPath, base)) continue;
        const auto below = fs::path(folderPath.substr(base.size())).relative_path();
        if (below.empty()) continue;
        // The first component below the base names the volume: with the base "/Volumes",
        // "/Volumes/USB/docs/a" gives "/Volumes/USB".
        return fs::path(base) / *below.begin();
    }
    return std::nullopt;
}

std::vector<RecoverableFileItem> volumeTrashItems(const RescueLocations& locations, const fs::path& volumeRoot,
                                                  std::int64_t maxItems) {
    std::vector<std::string> trashes;
    for (const auto& trash : locations.volumeTrashes(volumeRoot)) {
        if (somethingAt(trash)) trashes.push_back(paths::standardized(trash.string()));
    }
    // Without a trash folder on the volume, the scavenger is not run at all.
    if (trashes.empty()) return {};
    auto items = QuickScavengerEngine(locations).scavenge(trashes, maxItems);
    // Keeps only items that lie in one of this volume's trash folders; both sides are standardized
    // because the test compares paths.
    std::erase_if(items, [&](const RecoverableFileItem& item) {
        const auto path = paths::standardized(item.sourcePath);
        return std::none_of(trashes.begin(), trashes.end(),
                            [&](const std::string& trash) { return paths::isSameOrInside(path, trash); });
    });
    return items;
}

}  // namespace

std::vector<RecoverableFileItem> scanVolumeTrashAndAutoSave(const RescueLocations& locations,
                                                            const std::string& folderPath, std::int64_t maxItems) {
    if (maxItems <= 0) return {};
    // Comes before the home test, so a home folder that lies on a mounted volume is treated by its
    // volume. An empty result from there is final and does not lead on to the home search.
    if (const auto volumeRoot = volumeRootOf(locations, folderPath)) {
        return volumeTrashItems(locations, *volumeRoot, maxItems);
    }
    if (paths::isSameOrInside(folderPath, paths::standardized(locations.home.string()))) {
        // The trash of iCloud Drive lies apart from the user's ordinary one, so it is passed as an
        // extra root when it exists.
        const auto cloudTrash = locations.home / "Library/Mobile Documents/com~apple~CloudDocs/.Trash";
        std::vector<std::string> extraRoots;
        if (somethingAt(cloudTrash)) extraRoots.push_back(cloudTrash.string());
        return QuickScavengerEngine(locations).scavenge(extraRoots, std::min(maxItems, kMostHomeItems));
    }
    return {};
}

}  // namespace pelorin::FolderTrashScan
