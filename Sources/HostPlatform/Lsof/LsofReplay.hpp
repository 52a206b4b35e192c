#pragma once
// lsof on a simulated machine: "lsof … -- <mount point>" answers from lsof/results.json, keyed by
// the mount point. A recorded mount point without an entry has nothing open (exit status 1 and no
// output, as lsof answers); any other path is no file system.

#include <filesystem>
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace host {

ToolAnswer replayLsof(const std::filesystem::path& machineRoot, const std::vector<std::string>& arguments);

}  // namespace host
