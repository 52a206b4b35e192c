#pragma once
// How the mount table changed between two readings: something was mounted, something was unmounted, or both.
// A mount is known by where it is, what it mounts and from where, so a remount with other options is neither; only
// mounts `counts` takes are compared (the volumes of drives, not the images and memory file systems of others).

#include <functional>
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
