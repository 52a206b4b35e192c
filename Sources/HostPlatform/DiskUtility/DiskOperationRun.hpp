#pragma once
// Carrying out a disk operation plan: the mount folders first, then the steps in order. The steps are
// run by the caller's runner, since this library starts no processes itself.

#include <functional>
#include <string>

#include "HostPlatform/DiskUtility/DiskOperationPlan.hpp"
#include "HostPlatform/DiskUtility/MadeMountFolders.hpp"

namespace host {

// How one step ended: whether it could be started, and if so its exit status and what it said.
struct StepOutcome {
    bool started = false;
    int exitCode = 0;
    std::string reason;  // the step's own words, or why it could not be started
};

using StepRunner = std::function<StepOutcome(const ToolCommand&)>;

// The plan's answer: its success message when every step ended with status 0, else the failure prefix
// with the reason of the first step that failed. A mount goes on its planned folder, or on the next free
// "<folder> N" when that one is in use. Mount folders this run created are removed again when a step fails
// (one a mount now uses is kept by the kernel), and noted in `made` with their mount when it worked, so the
// unmount that ends that mount removes them; empty ones found from earlier runs are used and left as they
// were.
ToolAnswer carryOutDiskOperation(const DiskOperationPlan& plan, const StepRunner& run, const MadeMountFolders& made);

}  // namespace host
