#pragma once
// A process that keeps a volume from being ejected, with the files it holds open there.

#include <cstdint>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace drevon {

struct VolumeBlockerProcess {
    std::int32_t pid = 0;
    std::string processName;  // "PID <pid>" when lsof named no command
    std::vector<std::string> openPaths;  // distinct, in the order first seen

    std::int32_t id() const { return pid; }
    std::int64_t openFileCount() const { return static_cast<std::int64_t>(openPaths.size()); }

    bool operator==(const VolumeBlockerProcess&) const = default;
};

void toJson(host::Json& out, const VolumeBlockerProcess& value);
void fromJson(const host::Json& in, VolumeBlockerProcess& value);

}  // namespace drevon
