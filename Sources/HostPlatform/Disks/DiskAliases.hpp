#pragma once
// Disk aliases: the macOS-style identifiers (disk0, disk2s1) the system uses for the disks of this
// machine, and the way from such an identifier back to what the operating system has to open.
//
// Linux: every disk gets an alias that holds for the boot session (disk0 is the disk that holds "/"),
// shared by all Drevon programs through a small runtime file. Simulated machine: the recorded
// identifiers are the aliases, and a device opens as the image file recorded for it.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Disks/DiskAliasTable.hpp"

namespace host {

// What to open for a device path, and, for a real device node, the device number it must have when
// opened (so a disk swapped between lookup and open is noticed).
struct ResolvedDevice {
    std::filesystem::path path;
    std::optional<dev_t> deviceNumber;
};

class DiskAliases {
public:
    virtual ~DiskAliases() = default;

    // The aliases as they are now; every call looks at the machine again, so a disk that just
    // appeared gets its alias and one that left is marked gone.
    virtual DiskAliasTable table() = 0;

    // The file behind a device path as the system writes it: /dev/diskN, /dev/rdiskN and their
    // partition forms name the current node of that alias (none when the alias names nothing present);
    // any other path is returned unchanged for the caller's own checks.
    virtual std::optional<ResolvedDevice> resolveDevicePath(std::string_view path) = 0;
};

// The backend of this process: the simulated machine of DREVON_HOST_FIXTURE, else this Linux machine.
std::unique_ptr<DiskAliases> makeDiskAliases();

// A disk or partition as messages and reports name it, given its identifier or one of its /dev forms
// ("disk22", "/dev/rdisk22s1"): its device node with the alias beside it ("/dev/vda (disk0)", "/dev/loop7p1
// (disk22s1)"; a disk that left, by the node it had). Where no other node stands behind it (a recorded Mac), a
// /dev form comes back as it is and an identifier as "/dev/" and the identifier; so does any text that is no disk's
// (a folder, an image file).
std::string shownDevicePath(std::string_view identifierOrPath);

}  // namespace host
