#pragma once
// The one way the system opens a disk for reading. Paths are those the system builds ("/dev/disk2",
// "/dev/rdisk2s1") or image files; every open looks the alias up again, so it always reaches the node
// the alias names at that moment.

#include <string_view>

#include "HostPlatform/Disks/DiskAliases.hpp"

namespace host {

// What a symbolic link given as the path leads to.
enum class LinkHandling {
    refuse,              // nothing: the open fails with ELOOP (what the escalation helper is given)
    resolveToImageFile,  // resolved once, and opened when it ends at a regular file (the user's own image)
};

// Opens read-only, with O_CLOEXEC and O_NOFOLLOW; `extraFlags` may add O_DIRECT, O_NONBLOCK and the
// like, never a way to write or create. Only a block device or a regular file is accepted, and the type
// is checked before anything waits on the node (a FIFO never holds the open).
// Returns the descriptor (the caller closes it), or -1 with errno set: ENOENT for an alias that names
// nothing present, ENOTBLK for anything that is neither a block device nor a regular file, ENXIO when
// the node found is not the device the alias names, EINVAL for flags that would write, ELOOP for a
// link the handling refuses.
int openDeviceReadOnly(DiskAliases& aliases, std::string_view path, int extraFlags = 0,
                       LinkHandling links = LinkHandling::refuse);

// The same with this process's backend.
int openDeviceReadOnly(std::string_view path, int extraFlags = 0, LinkHandling links = LinkHandling::refuse);

}  // namespace host
