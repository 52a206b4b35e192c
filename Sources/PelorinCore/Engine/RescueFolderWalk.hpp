#pragma once
// Walks a folder for file-level rescue: depth first in listing order, hidden entries included,
// links never followed, package folders (application bundles, document packages) handed over as
// single entries and not entered. Only metadata is read. Entries that vanish or cannot be read
// are handed over without values; folders that cannot be listed are passed over.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace pelorin {

struct RescueFolderEntry {
    std::filesystem::path path;
    bool valuesRead = false;  // false when the entry's status could not be read
    bool isRegularFile = false;
    bool isDirectory = false;  // a real folder, not a link to one
    bool isPackage = false;    // a folder that is shown and kept as one document
    std::optional<std::int64_t> size;
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
};

enum class RescueWalkStep { proceed, skipDescendants, stop };

// The status of one path without following a link, as the walk reports it.
RescueFolderEntry rescueFolderEntry(const std::filesystem::path& path);

void walkRescueFolder(const std::filesystem::path& folder,
                      const std::function<RescueWalkStep(const RescueFolderEntry&)>& visit);

}  // namespace pelorin
