#pragma once
// A walk over everything below a folder that reads only metadata: depth first, each folder's
// entries in name order, hidden entries included, symbolic links never followed, and packages
// (folders such as "Name.app" that the desktop shows as one document) listed but not entered.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pelorin {

struct FileTreeEntry {
    enum class Kind { regularFile, directory, other };

    std::filesystem::path path;  // the folder's path followed by the entry's path below it
    std::string name;
    Kind kind = Kind::other;
    std::int64_t size = 0;  // bytes of a regular file, else 0
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
};

enum class FileTreeStep { proceed, skipDescendants, stop };

// The entry's metadata as a walk sees it (a final symbolic link is followed only when asked);
// absent when it cannot be read.
std::optional<FileTreeEntry> readFileTreeEntry(const std::filesystem::path& path, bool followSymbolicLink = false);

// True for a folder the desktop presents as a single document, judged by its extension.
bool isPackageFolderName(std::string_view name);

// Calls `visit` for every readable entry below `root` (not for the root itself). Returning
// `skipDescendants` for a folder leaves its contents out; `stop` ends the walk. Entries and
// sub-folders that cannot be read are passed over. False when the root itself cannot be listed.
bool walkFileTree(const std::filesystem::path& root, const std::function<FileTreeStep(const FileTreeEntry&)>& visit);

}  // namespace pelorin
