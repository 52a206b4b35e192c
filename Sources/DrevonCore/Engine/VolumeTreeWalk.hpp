#pragma once
// The walk the volume tests make under a folder: depth first in directory order, never following a
// link, never leaving the root's file system and never entering a virtual one (proc, sys, device
// and control file systems). A folder that cannot be listed, or stops listing part way, is passed
// over and the walk goes on with the rest of the tree: a refusal (permissions) is only counted, a
// failure of the medium is kept with its path and error, as the failed read it is.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

enum class WalkStep {
    proceed,      // enter the entry when it is a folder
    skipSubtree,  // do not enter it
    stop,         // end the walk
};

struct WalkOptions {
    bool includeHidden = true;  // false: names beginning with "." are passed over with their contents
};

// An error number that means the medium failed, not that the system said no.
inline bool isMediumReadError(int errorNumber) { return errorNumber == EIO || errorNumber == ENXIO; }

// A folder the medium could not list, with the system's error number.
struct FailedFolder {
    std::filesystem::path path;
    int errorNumber = 0;
};

struct WalkReport {
    bool started = false;                // false: the root is not a folder that can be listed
    std::int64_t unreadableFolders = 0;  // folders below the root refused in full or in part, for other reasons
    std::vector<FailedFolder> failedFolders;  // folders whose listing failed on the medium, in walk order
};

// Calls `visit` for every entry below `root` (not for the root itself). A link given as the root is
// followed. Nothing is visited when the root is not a folder, lies on a virtual file system or
// cannot be listed.
WalkReport walkVolumeTree(const std::filesystem::path& root, WalkOptions options,
                          const std::function<WalkStep(const std::filesystem::path&)>& visit);

// The volume whose mount point `path` is, given as it is or relative to the working folder; none for a
// folder inside a volume.
std::optional<host::VolumeInfo> volumeRootedAt(const std::filesystem::path& path);

// The prefixes every file scan skips, with everything below them.
bool isSkippedSystemPath(std::string_view path, std::initializer_list<std::string_view> extra = {});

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
