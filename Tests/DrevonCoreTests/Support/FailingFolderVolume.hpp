#pragma once
// A small ext2 volume on a failing medium, mounted read-only: the medium fails every read of one folder's own
// blocks, so that folder cannot be listed, while its neighbours and the files of every other folder read well.
// Needs root, FUSE and loop devices; where it cannot be set up the object says why, so the test can skip.
// Unmounted and detached at scope end.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DrevonCoreTests/Support/FailingMediumVolume.hpp"

namespace surfacetest {

class FailingFolderVolume : public testsupport::FailingMediumVolume {
public:
    // The volume holds `files` (paths relative to its root, with their sizes); `failingFolder` is one of their
    // folders.
    FailingFolderVolume(const std::filesystem::path& folder,
                        const std::vector<std::pair<std::string, std::uint64_t>>& files,
                        const std::string& failingFolder);
};

}  // namespace surfacetest
