#pragma once
// The memory sibling's sparse-bundle disks that are mounted: every "<name>.sparsebundle" in its pool folders (the
// first folder wins a name) whose volume is mounted as "<volumes folder>/<name>" with a capacity of at least one
// byte.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vyra {

struct KestrinSparseDisks {
    std::int64_t count = 0;
    std::int64_t totalCapacityBytes = 0;
    std::int64_t usedBytes = 0;
    std::vector<std::string> names;
};

// Where the volume of a bundle named `name` is mounted in `volumesFolder`, or none for a name that would not lead
// straight into that folder: "", ".", "..", or one holding a "/".
std::optional<std::filesystem::path> kestrinVolumePath(const std::filesystem::path& volumesFolder,
                                                       const std::string& name);

KestrinSparseDisks detectMountedKestrinSparseDisks(const std::vector<std::filesystem::path>& poolFolders,
                                                   const std::vector<std::filesystem::path>& volumeFolders);

// "Kestrin/Pools" in the caches folder, then the "customPoolDirectory" of the sibling's "Kestrin/config.json" in
// the application-support folder when it names one (trimmed, taken as written).
std::vector<std::filesystem::path> kestrinPoolFolders();

}  // namespace vyra
