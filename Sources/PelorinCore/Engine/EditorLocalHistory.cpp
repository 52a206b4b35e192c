/*
 * Looks through the history folders of several code editors for the newest stored copy of each
 * edited file that lay inside a given folder. `scan` fixes the path prefix and visits the history
 * folders, and `newestCopy` takes one of them from manifest to item: it reads the manifest, turns
 * its resource into a path, tests that against the prefix, picks the latest entry and checks the
 * copy on disk. A step that fails gives no item for that folder and the scan goes on.
 */
#include "PelorinCore/Engine/EditorLocalHistory.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <string_view>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/FolderEntries.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/RescueFolderWalk.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"
#include "PelorinCore/Models/EditorHistoryManifest.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin::EditorLocalHistory {
namespace {

namespace fs = std::filesystem;

// `belowConfigFolder` is joined to the settings folder; `label` opens the notes of each item found
// there.
struct HistoryRoot {
    std::string_view belowConfigFolder;
    std::string_view label;
};

// The order matters: it is the order of the results, and when the item limit is reached the later
// editors are not searched.
constexpr std::array<HistoryRoot, 7> historyRoots = {{
    {"Antigravity/User/History", "Antigravity History"},
    {"Antigravity IDE/User/History", "Antigravity IDE History"},
    {"Code/User/History", "VS Code History"},
    {"Code - Insiders/User/History", "VS Code Insiders History"},
    {"Cursor/User/History", "Cursor History"},
    {"Windsurf/User/History", "Windsurf History"},
    {"VSCodium/User/History", "VSCodium History"},
}};

// A manifest that is absent, cannot be read or does not decode gives nothing, so one damaged
// folder cannot end the whole scan.
std::optional<EditorHistoryManifest> readManifest(const fs::path& folder) {
    try {
        const auto text = host::readFileIfExists(folder / "entries.json");
        if (!text) return std::nullopt;
        return host::decodeJson<EditorHistoryManifest>(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The normalised path of a "file" URL; nothing for any other text.
std::optional<std::string> filePath(const std::string& resource) {
    const auto url = host::UrlComponents::parse(resource);
    if (!url || host::lowercased(url->scheme) != "file") return std::nullopt;
    const auto path = host::percentDecoded(url->path);
    if (!path || !path->starts_with('/') || path->find('\0') != std::string::npos) return std::nullopt;
    return paths::standardized(*path);
}

// A copy's name from a manifest written by another program: one plain file name, nothing that
// could lead out of the history folder.
bool isSingleComponent(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

std::optional<std::chrono::system_clock::time_point> dateOf(std::optional<double> milliseconds) {
    // About ±290 years around 1970 fit the clock; anything else is no date at all.
    constexpr double limit = 9e12;
    // The range is checked before the cast, because a value too large for the clock's integer type
    // would make the conversion undefined.
    if (!milliseconds || !std::isfinite(*milliseconds) || std::fabs(*milliseconds) > limit) return std::nullopt;
    const auto since1970 = std::chrono::duration<double, std::milli>(*milliseconds);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970));
}

std::string statusText(bool editedFileExists) {
    const auto language = vyra::VyraLanguage::current();
    return editedFileExists ? vyra::vyraText("Previous snapshot", "Önceki sürüm", std::nullopt, language)
                            : vyra::vyraText("Deleted from folder", "Klasörden silinmiş", std::nullopt, language);
}

// `prefix` must be in composed form and end with a slash, as `scan` prepares it.
std::optional<RecoverableFileItem> newestCopy(const fs::path& folder, const std::string& prefix,
                                              std::string_view label) {
    const auto manifest = readManifest(folder);
    if (!manifest || !manifest->resource) return std::nullopt;
    const auto edited = filePath(*manifest->resource);
    if (!edited) return std::nullopt;
    const std::string composed = host::canonicallyComposed(*edited);
    // The closing slash of the prefix keeps siblings out: "/work/app/" matches "/work/app/main.c"
    // but not "/work/apple/main.c".
    if (!composed.starts_with(prefix)) return std::nullopt;

    auto entries = manifest->entries.value_or(std::vector<EditorHistoryManifest::Entry>{});
    if (entries.empty()) return std::nullopt;
    // Latest first. An entry without a timestamp counts as 0, and entries with equal times keep
    // the manifest's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.timestamp.value_or(0) > b.timestamp.value_or(0); });
    const auto& newest = entries.front();
    // Only the latest entry is considered: if its name is unsuitable or its copy is missing or
    // empty, the older entries are not tried.
    if (!isSingleComponent(newest.id)) return std::nullopt;
    const auto copy = rescueFolderEntry(folder / newest.id);
    if (!copy.valuesRead || !copy.size || *copy.size <= 0) return std::nullopt;

    std::error_code error;
    // Asks for the path as the manifest spells it, since the composed form may be a different name
    // on disk. The `error_code` overload reports failure without throwing.
    const bool editedExists = fs::exists(*edited, error);
    const std::string name = fs::path(*edited).filename().string();
    const std::string extension = host::lowercased(paths::pathExtension(name));
    // The item points at the stored copy but carries the edited file's name and its path relative
    // to the searched folder.
    return RecoverableFileItem(host::Uuid::random(), name, extension, FileSignatureCatalog::category(extension),
                               RescueSourceKind::documentRevisions, copy.path.string(), composed.substr(prefix.size()),
                               0, *copy.size, std::nullopt, RescueIntegrity::excellent, std::nullopt,
                               dateOf(newest.timestamp), std::string(label) + " · " + statusText(editedExists));
}

}  // namespace

std::vector<RecoverableFileItem> scan(const fs::path& configFolder, const std::string& folderPath,
                                      std::int64_t maxItems) {
    std::vector<RecoverableFileItem> items;
    if (maxItems < 1 || folderPath.empty()) return items;
    std::string prefix = host::canonicallyComposed(paths::standardized(folderPath));
    // The root folder "/" already ends with a slash and must not get a second one, or no path
    // would match.
    if (!prefix.ends_with('/')) prefix += '/';

    for (const auto& root : historyRoots) {
        const fs::path folders = configFolder / root.belowConfigFolder;
        for (const auto& name : host::sortedEntryNames(folders)) {
            // Checked before each folder, so no further manifest is read once the limit is
            // reached.
            if (static_cast<std::int64_t>(items.size()) >= maxItems) return items;
            if (auto item = newestCopy(folders / name, prefix, root.label)) items.push_back(std::move(*item));
        }
    }
    return items;
}

}  // namespace pelorin::EditorLocalHistory
