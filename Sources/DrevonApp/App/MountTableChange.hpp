#pragma once
// How the mount table changed between two readings: something was mounted, something was unmounted, or both.
// A mount is known by where it is, what it mounts and from where, so a remount with other options is neither; only
// mounts `counts` takes are compared (the volumes of drives, not the images and memory file systems of others).

#include <functional>
#include <string_view>
#include <vector>

#include "HostPlatform/Linux/MountInfo.hpp"

namespace drevon::app {

struct MountTableChange {
    bool mounted = false;
    bool unmounted = false;

    bool operator==(const MountTableChange&) const = default;
};

using MountFilter = std::function<bool(const host::MountEntry&)>;

MountTableChange compareMountTables(const std::vector<host::MountEntry>& before,
                                    const std::vector<host::MountEntry>& after, const MountFilter& counts);

}  // namespace drevon::app

namespace drevon::app {

// The same for two texts of /proc/self/mountinfo: only the lines that differ are read as mounts, so a table of a
// thousand others' mounts costs a comparison of lines when one of them comes or goes.
MountTableChange compareMountTableTexts(std::string_view before, std::string_view after, const MountFilter& counts);

}  // namespace drevon::app
