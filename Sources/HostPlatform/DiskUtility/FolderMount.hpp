#pragma once
// Which mount a folder shows, as the kernel tells it, so that the end of one mount is told apart from the
// end of another mount on the same folder.

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct FolderMount {
    // The mount's id: unique for the boot where the kernel offers such ids, else reused after an unmount
    // (the file system's device then still tells the mounts of two volumes apart).
    std::uint64_t mountId = 0;
    std::string device;        // "major:minor" of the file system
    bool isMountRoot = false;  // the folder is itself where that mount begins
};

// None when the folder cannot be looked at.
std::optional<FolderMount> folderMountOf(const std::string& folder);

}  // namespace host
