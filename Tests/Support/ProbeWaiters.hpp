#pragma once
// Which processes of a program wait for a probe of root's programs to end. A process waiting for a claimed probe
// watches root's claim file (inotify) for the close that lets go of a claim, and holds that watch only while it
// waits; other programs of the machine wait for probes too, so only the program's own processes are looked at. A
// process waiting for another user's probing process holds that process by a descriptor while it waits.

#include <sys/types.h>

#include <filesystem>
#include <set>

#include "Support/BundleProgram.hpp"

namespace testsupport {

// The processes of the program `program` and of the programs it started that wait for a probe now; `claims`: the
// claim file of another user's programs instead of root's.
std::set<pid_t> processesWaitingForAProbe(pid_t program, const std::filesystem::path& claims = {});

// The processes whose end the process `pid` can wait for now: those it holds a process descriptor (pidfd) of.
std::set<pid_t> processesHeldBy(pid_t pid);

struct WaitedRun {
    ProgramRun run;
    std::set<pid_t> waiters;  // every process of the program seen waiting for a probe while it ran
};

// Looks at the program's processes until it has ended, then finishes it.
WaitedRun finishCountingProbeWaits(RunningProgram& program);

}  // namespace testsupport
