#pragma once
// Root's probes seen from another user's program. Root keeps its claims to itself, so another user cannot ask
// them whether a disk is being probed; root's probing processes themselves are in the process table for all to
// see, and only root can start a process of root's.

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"

namespace host {

// The process of root's that probes the disk `kernelName` now, looked up under `root`'s proc/; none when there
// is none.
std::optional<pid_t> rootProbeOf(const LinuxRoot& root, std::string_view kernelName);

// Whether the process `pid` is still root's probe of `kernelName` (a finished probe's number may be handed out
// again).
bool isRootProbe(const LinuxRoot& root, pid_t pid, std::string_view kernelName);

}  // namespace host
