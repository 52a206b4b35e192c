#pragma once
// The memory sibling's sparse-bundle disks that are mounted: every "<name>.sparsebundle" in its pool folders (the
// first folder wins a name) whose volume is mounted as "<volumes folder>/<name>" with a capacity of at least one
// byte. Names that could leave the volumes folder ("", ".", "..", or with a "/") are passed over.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vyra {

struct KestrinSparseDisks {
    std::int64_t count = 0;
    std::int64_t totalCapacityBytes = 0;
    std::int64_t usedBytes = 0;
    std::vector<std::string> names;
};

KestrinSparseDisks detectMountedKestrinSparseDisks(const std::vector<std::filesystem::path>& poolFolders,
                                                   const std::vector<std::filesystem::path>& volumeFolders);

// "Kestrin/Pools" in the caches folder, then the "customPoolDirectory" of the sibling's "Kestrin/config.json" in
// the application-support folder when it names one (trimmed, taken as written).
std::vector<std::filesystem::path> kestrinPoolFolders();

}  // namespace vyra
