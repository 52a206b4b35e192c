#pragma once
// What the authorization stand-in may open: a regular image file, or a block device of a disk the
// host lists (a whole disk or one of its partitions). Always read-only, never following a link.

#include <filesystem>
#include <optional>
#include <string_view>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/HostBackend.hpp"

namespace host {

struct DiskOpenPolicy {
    // An escalated open serves raw disks only: image files are opened with the user's own rights.
    bool allowImageFiles = true;
};

// The descriptor, or -1 with errno: the open's own error, ENOTBLK for anything that is neither a
// block device nor a regular file (or a refused image file), ENODEV for a block device that is not
// a listed disk (device-mapper volumes, RAM disks, unattached loop devices).
int openDiskReadOnly(DiskAliases& aliases, const LinuxRoot& root, std::string_view path, DiskOpenPolicy policy);

// The device node an escalated open is given for `path`: /dev/<kernel name> of the listed disk, or
// partition of one, that the path leads to (an alias path, or a link the user made), so the helper
// never sees a path the user typed. None for anything else, and for the boot disk and its partitions
// (every disk that holds "/", each member of a stack under it), which are never opened through escalation.
std::optional<std::filesystem::path> escalationNode(DiskAliases& aliases, const LinuxRoot& root,
                                                    std::string_view path);

}  // namespace host
