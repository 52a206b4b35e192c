/*
 * Visits the entries below a folder and lets a callback steer the walk. Each path is read once
 * with lstat into an entry, which is handed to the callback before any descent, so the answer can
 * still keep the walk out of that folder.
 */
#include "PelorinCore/Engine/RescueFolderWalk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/StandardizedPath.hpp"

namespace pelorin {
namespace {

// Folders that users meet as one file: applications, plug-ins and the document packages of
// common editors and media libraries.
constexpr std::array<std::string_view, 24> packageExtensions = {
    "app",      "appex",       "bundle",     "component", "fcpbundle",    "framework",     "imovielibrary", "kext",
    "key",      "logicx",      "mdimporter", "numbers",   "pages",        "photoslibrary", "playground",    "plugin",
    "prefpane", "qlgenerator", "rtfd",       "saver",     "sparsebundle", "xcarchive",     "xcodeproj",     "xpc"};

// The list is in lower case, so the extension is lowered first: "Trip.PAGES" matches "pages". Only
// the name is looked at.
bool isPackageName(const std::filesystem::path& path) {
    const std::string extension = host::lowercased(paths::pathExtension(path.filename().string()));
    return std::find(packageExtensions.begin(), packageExtensions.end(), extension) != packageExtensions.end();
}

}  // namespace

RescueFolderEntry rescueFolderEntry(const std::filesystem::path& path) {
    RescueFolderEntry entry;
    entry.path = path;
    struct stat info {};
    // On failure the entry carries just its path, with valuesRead still false and no size or time.
    if (::lstat(path.c_str(), &info) != 0) return entry;
    entry.valuesRead = true;
    entry.isRegularFile = S_ISREG(info.st_mode);
    entry.isDirectory = S_ISDIR(info.st_mode);
    // The folder test matters because a plain file may bear the same ending, such as a ".key"
    // file.
    entry.isPackage = entry.isDirectory && isPackageName(path);
    entry.size = static_cast<std::int64_t>(info.st_size);
    entry.modifiedAt =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return entry;
}

void walkRescueFolder(const std::filesystem::path& folder,
                      const std::function<RescueWalkStep(const RescueFolderEntry&)>& visit) {
    // With an error code the iterator does not throw for file system errors; if the folder cannot
    // be opened, the loop body never runs.
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    for (const std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const auto entry = rescueFolderEntry(it->path());
        const auto step = visit(entry);
        if (step == RescueWalkStep::stop) return;
        // Must come before the increment, which is where the iterator would descend. A package is
        // skipped even when the callback answers proceed.
        if (step == RescueWalkStep::skipDescendants || entry.isPackage) it.disable_recursion_pending();
    }
}

}  // namespace pelorin
