#pragma once
// The walk the read-only volume tests make under a folder: depth first in directory order, never
// following a link, never leaving the root's file system and never entering a virtual one
// (proc, sys, device and control file systems). Unreadable folders are passed over quietly.

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace drevon {

enum class WalkStep {
    proceed,      // enter the entry when it is a folder
    skipSubtree,  // do not enter it
    stop,         // end the walk
};

struct WalkOptions {
    bool includeHidden = true;  // false: names beginning with "." are passed over with their contents
};

// Calls `visit` for every entry below `root` (not for the root itself). Nothing is visited when
// the root is not a folder or lies on a virtual file system.
void walkVolumeTree(const std::filesystem::path& root, WalkOptions options,
                    const std::function<WalkStep(const std::filesystem::path&)>& visit);

// A cloud placeholder whose data is not on the medium: reading it would download it.
inline bool isDatalessPlaceholder(const struct stat& status) {
#ifdef SF_DATALESS
    return (status.st_flags & SF_DATALESS) != 0;
#else
    static_cast<void>(status);
    return false;
#endif
}

}  // namespace drevon
