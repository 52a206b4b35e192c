#pragma once
// What the stand-in disk utility runs on Linux for mount, unmount, unmountDisk, mountDisk and eject:
// udisksctl when it is installed (it asks the user's session for permission), else util-linux's
// mount, umount and eject, which need root. Everything is an argument vector of absolute paths.

#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/LinuxDiskCatalog.hpp"
#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace host {

enum class DiskVerb { mount, unmount, unmountDisk, mountDisk, eject };

// Which helper programs this machine has.
struct DiskHelperTools {
    bool udisksctl = false;
    bool eject = false;
};

// A folder to make before the steps run (mounting without udisksctl), for the step `step`, whose last
// argument names it. The run takes the next free "<folder> N" when the name is in use (another volume of
// that label is mounted there), as the desktop names a second volume of one label.
struct PlannedMountFolder {
    std::string folder;
    std::size_t step = 0;

    bool operator==(const PlannedMountFolder&) const = default;
};

struct DiskOperationPlan {
    std::optional<ToolAnswer> answer;        // decided without running anything (refusals, nothing to do)
    std::vector<PlannedMountFolder> mountFolders;
    std::vector<std::string> unmountFolders;  // mount points to remove after the steps, when this tool made them
    std::vector<ToolCommand> steps;          // run in order; the first failure stops the rest
    std::string successMessage;              // printed when every step succeeded
    std::string failurePrefix;               // "<prefix>: <the failing step's reason>" on standard error
};

// `match` is the target as found in the catalog; the whole-disk verbs act on the target's whole disk.
DiskOperationPlan planDiskOperation(DiskVerb verb, const CatalogMatch& match, const DiskHelperTools& tools);

}  // namespace host
