/*
 * Builds the list from file metadata alone: each root from scavengeRoots is looked up, then either
 * walked as a folder or taken as one file, and isListable decides what itemFor turns into an item.
 * Items from all roots gather in one vector, so the cap counts across roots, and sorting happens
 * once at the end.
 */
#include "PelorinCore/Engine/QuickScavengerEngine.hpp"

#include <algorithm>
#include <filesystem>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/RescueFolderWalk.hpp"
#include "PelorinCore/Engine/ScavengeRoots.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"

namespace pelorin {
namespace {

// Must pass before itemFor is called, because itemFor dereferences the optional size without
// checking it.
bool isListable(const RescueFolderEntry& entry) {
    return entry.valuesRead && entry.isRegularFile && entry.size && *entry.size > 0;
}

// The extension is lowered before the category lookup, so "IMG.JPG" is filed under "jpg" while the
// shown name keeps its case.
RecoverableFileItem itemFor(const RescueFolderEntry& file, const ScavengeRoot& root) {
    const std::string name = file.path.filename().string();
    const std::string extension = host::lowercased(paths::pathExtension(name));
    return RecoverableFileItem(host::Uuid::random(), name, extension, FileSignatureCatalog::category(extension),
                               root.kind, file.path.string(), name, 0, *file.size, std::nullopt,
                               RescueIntegrity::excellent, std::nullopt, file.modifiedAt, root.label);
}

}  // namespace

QuickScavengerEngine::QuickScavengerEngine() : QuickScavengerEngine(RescueLocations::ofCurrentUser()) {}

QuickScavengerEngine::QuickScavengerEngine(RescueLocations locations) : locations_(std::move(locations)) {}

std::vector<RecoverableFileItem> QuickScavengerEngine::scavenge(const std::vector<std::string>& additionalRoots,
                                                                std::int64_t maxItems) const {
    std::vector<RecoverableFileItem> items;
    const auto full = [&] { return static_cast<std::int64_t>(items.size()) >= maxItems; };

    for (const auto& root : scavengeRoots(locations_, additionalRoots)) {
        std::error_code error;
        // Follows links, so a root that is a link to a folder counts as that folder.
        const auto status = std::filesystem::status(root.path, error);
        if (error || !std::filesystem::exists(status)) continue;
        if (std::filesystem::is_directory(status)) {
            walkRescueFolder(root.path, [&](const RescueFolderEntry& entry) {
                // Checked before the entry is looked at, so a `maxItems` of zero or less takes
                // nothing from a folder.
                if (full()) return RescueWalkStep::stop;
                if (isListable(entry)) items.push_back(itemFor(entry, root));
                return RescueWalkStep::proceed;
            });
        } else if (const auto file = rescueFolderEntry(root.path); isListable(file)) {
            items.push_back(itemFor(file, root));
        }
    }

    // Newest first; undated items last; equal dates keep the order in which they were found.
    const auto dateOf = [](const RecoverableFileItem& item) {
        // The earliest possible time stands in for a missing date, which puts undated items last
        // in a descending sort.
        return item.modifiedAt.value_or(std::chrono::system_clock::time_point::min());
    };
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return dateOf(a) > dateOf(b); });
    return items;
}

}  // namespace pelorin
