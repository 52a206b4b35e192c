#pragma once
// Root's probes seen from another user's program. Root keeps its claims to itself, so another user cannot ask
// them whether a disk is being probed; root's probing processes themselves are in the process table for all to
// see, and only root can start a process of root's. Other users' probes are seen by root the same way, and told
// from a process that only names itself like one by the program it runs: the bundle's own disk utility.

#include <sys/types.h>

#include <optional>
#include <vector>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The process of root's that probes the attach `disk` now, looked up under `root`'s proc/; none when there is none
// (a probe of an earlier attach under the same name is none).
std::optional<pid_t> rootProbeOf(const LinuxRoot& root, const DiskAttach& disk);

// Whether the process `pid` is still root's probe of `disk` (a finished probe's number may be handed out again).
bool isRootProbe(const LinuxRoot& root, pid_t pid, const DiskAttach& disk);

// The process of this program's real user that probes the attach `disk` now; none when there is none.
std::optional<pid_t> ownProbeOf(const LinuxRoot& root, const DiskAttach& disk);

// The processes of users other than root that probe the attach `disk` now (a probing process and its reader).
std::vector<pid_t> usersProbesOf(const LinuxRoot& root, const DiskAttach& disk);

// Whether the process `pid` is still a probe of `disk` of a user other than root.
bool isUsersProbe(const LinuxRoot& root, pid_t pid, const DiskAttach& disk);

// Whether the process `pid` is held still by its user: stopped, stopped or steered by a tracer, or in a frozen
// control group. Such a probe reads nothing until its user lets it go on, and then gives way at its next read.
bool isHeldStill(const LinuxRoot& root, pid_t pid);

}  // namespace host
