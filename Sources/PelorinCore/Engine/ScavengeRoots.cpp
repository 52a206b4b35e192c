/*
 * Builds the ordered list of places a scavenge visits, each with a kind and a label. Three trashes
 * come first, then the fixed application folders, then what a look at the disk finds during the
 * call: Adobe recovery folders, Blender files in the temporary folder and the trashes of volumes.
 * The caller's own paths close the list. Rows are appended as they come, without sorting or
 * removing duplicates, so the order of the blocks below is the order of the result.
 */
#include "PelorinCore/Engine/ScavengeRoots.hpp"

#include <array>
#include <filesystem>
#include <string_view>

#include "HostPlatform/FolderEntries.hpp"

namespace pelorin {
namespace {

namespace fs = std::filesystem;

struct FixedRoot {
    // Must stay relative: joining an absolute path to home with "/" would drop home.
    std::string_view belowHome;
    RescueSourceKind kind;
    std::string_view label;
};

constexpr auto trash = RescueSourceKind::trashScavenge;
constexpr auto autoSave = RescueSourceKind::autoSaveCache;

// The size must match the number of rows: a larger one would add rows with an empty path, which
// stand for the home folder itself.
constexpr std::array<FixedRoot, 7> fixedRootsAfterTheTrashes = {{
    {"Library/Containers/com.microsoft.Word/Data/Library/Preferences/AutoRecovery", autoSave, "Word AutoRecovery"},
    {"Library/Containers/com.microsoft.Excel/Data/Library/Preferences/AutoRecovery", autoSave, "Excel AutoRecovery"},
    {"Library/Containers/com.microsoft.Powerpoint/Data/Library/Preferences/AutoRecovery", autoSave,
     "PowerPoint AutoRecovery"},
    {"Library/Autosave Information", autoSave, "macOS Autosave Information"},
    {"Library/Application Support/LibreOffice/4/user/backup", autoSave, "LibreOffice AutoBackup"},
    {"Movies/Final Cut Backups", autoSave, "Final Cut Pro Backups"},
    {"Library/Application Support/Sublime Text/Local", autoSave, "Sublime Text Unsaved Session"},
}};

constexpr std::array<std::string_view, 3> adobeRecoveryFolders = {"AutoRecover", "Adobe Premiere Pro Auto-Save",
                                                                  "AutoSave"};

bool somethingAt(const fs::path& path) {
    std::error_code error;
    // The error_code form returns false instead of throwing, so a place that cannot be examined is
    // left out like a missing one.
    return fs::exists(path, error);
}

}  // namespace

std::vector<ScavengeRoot> scavengeRoots(const RescueLocations& locations,
                                        const std::vector<std::string>& additionalRoots) {
    const fs::path& home = locations.home;
    std::vector<ScavengeRoot> roots = {
        {(home / ".Trash").string(), trash, "macOS Trash"},
        {locations.desktopTrash.string(), trash, "Trash"},
        {(home / "Library/Mobile Documents/com~apple~CloudDocs/.Trash").string(), trash, "iCloud Drive Trash"},
    };
    for (const auto& fixed : fixedRootsAfterTheTrashes) {
        roots.push_back({(home / fixed.belowHome).string(), fixed.kind, std::string(fixed.label)});
    }

    const fs::path adobe = home / "Library/Application Support/Adobe";
    for (const auto& name : host::sortedEntryNames(adobe)) {
        if (!name.starts_with("Adobe ")) continue;
        for (const auto sub : adobeRecoveryFolders) {
            const fs::path folder = adobe / name / sub;
            // One application can give several rows with the same label, one for each recovery
            // folder it has.
            if (somethingAt(folder)) roots.push_back({folder.string(), autoSave, name + " AutoRecover"});
        }
    }

    for (const auto& name : host::sortedEntryNames(locations.temporaryFolder)) {
        if (name.ends_with(".blend") || name.ends_with(".blend1")) {
            // The root is the file itself, so its neighbours in the temporary folder are not drawn
            // in.
            roots.push_back({(locations.temporaryFolder / name).string(), autoSave, "Blender AutoSave"});
        }
    }

    for (const auto& volumes : locations.volumeFolders) {
        for (const auto& name : host::sortedEntryNames(volumes)) {
            for (const auto& folder : locations.volumeTrashes(volumes / name)) {
                if (somethingAt(folder)) roots.push_back({folder.string(), trash, "External Trash (" + name + ")"});
            }
        }
    }

    // Taken as given, with no check that anything is there.
    for (const auto& path : additionalRoots) roots.push_back({path, trash, "Custom Folder"});
    return roots;
}

}  // namespace pelorin
