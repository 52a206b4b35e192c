#pragma once
// Root's probes seen from another user's program. Root keeps its claims to itself, so another user cannot ask
// them whether a disk is being probed; root's probing processes themselves are in the process table for all to
// see, and only root can start a process of root's.

#include <sys/types.h>

#include <optional>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The process of root's that probes the attach `disk` now, looked up under `root`'s proc/; none when there is none
// (a probe of an earlier attach under the same name is none).
std::optional<pid_t> rootProbeOf(const LinuxRoot& root, const DiskAttach& disk);

// Whether the process `pid` is still root's probe of `disk` (a finished probe's number may be handed out again).
bool isRootProbe(const LinuxRoot& root, pid_t pid, const DiskAttach& disk);

}  // namespace host
