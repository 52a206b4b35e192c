/*
 * Walks a folder tree with an explicit stack of sorted listings and hands each entry's metadata to
 * a callback whose answer steers the walk. A folder is listed only after the callback has seen it
 * and let the walk proceed, so skipping it also saves reading it.
 */
#include "PelorinCore/Engine/FileTreeWalk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"

namespace pelorin {
namespace {

// Lower case and without the dot, to match the lowercased extension in isPackageFolderName. Keep
// the array size equal to the number of entries, as a larger size would add empty strings to the
// list.
constexpr std::array<std::string_view, 24> kPackageExtensions = {
    "app",      "appex",       "bundle",       "component",    "framework", "kext",    "plugin",  "prefpane",
    "qlgenerator", "mdimporter", "saver",     "xpc",          "pkg",       "mpkg",    "rtfd",    "pages",
    "numbers",  "key",         "photoslibrary", "fcpbundle",   "logicx",    "band",    "xcodeproj", "xcworkspace",
};

// Absent means the folder could not be opened; an empty folder gives an empty list. Names sort by
// character code, so "B" comes before "a".
std::optional<std::vector<std::string>> sortedNames(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<std::string> names;
    // On failure this increment sets the error code instead of throwing and makes the iterator
    // equal to end, which finishes the loop.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // A listing cut short by an error still gives what it read.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::optional<FileTreeEntry> readFileTreeEntry(const std::filesystem::path& path, bool followSymbolicLink) {
    struct stat info {};
    // lstat describes a link itself, so a link to a folder gets kind `other` and the walk can't
    // enter it or loop through it.
    if ((followSymbolicLink ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return std::nullopt;
    FileTreeEntry entry;
    entry.path = path;
    entry.name = path.filename().string();
    if (S_ISREG(info.st_mode)) {
        entry.kind = FileTreeEntry::Kind::regularFile;
        entry.size = info.st_size;
    } else if (S_ISDIR(info.st_mode)) {
        entry.kind = FileTreeEntry::Kind::directory;
    }
    entry.modifiedAt = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                                         std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return entry;
}

bool isPackageFolderName(std::string_view name) {
    const auto ext = host::lowercased(paths::pathExtension(name));
    return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), ext) != kPackageExtensions.end();
}

bool walkFileTree(const std::filesystem::path& root, const std::function<FileTreeStep(const FileTreeEntry&)>& visit) {
    const auto rootNames = sortedNames(root);
    if (!rootNames) return false;
    // Folders still to list, each with its names and the position reached; depth first without recursion.
    struct Level {
        std::filesystem::path folder;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Level> levels{{root, *rootNames, 0}};
    while (!levels.empty()) {
        // This reference is invalid once levels grows or shrinks, so nothing below uses it after
        // pop_back or push_back.
        auto& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            continue;
        }
        // The position advances before any descent, so the walk resumes at the next sibling when
        // this level is on top again.
        const auto path = level.folder / level.names[level.next++];
        const auto entry = readFileTreeEntry(path);
        if (!entry) continue;
        const auto step = visit(*entry);
        if (step == FileTreeStep::stop) break;
        if (step == FileTreeStep::skipDescendants || entry->kind != FileTreeEntry::Kind::directory ||
            isPackageFolderName(entry->name)) {
            continue;
        }
        if (auto names = sortedNames(path)) levels.push_back({path, std::move(*names), 0});
    }
    // Also reached after `stop`, so true doesn't mean that everything was visited.
    return true;
}

}  // namespace pelorin
