#pragma once
// What raw device access asks of the machine: the plain open, the escalation helper, which disks
// exist, the disk utility, a DiskArbitration session and the clock of the authorisation wait. The
// host's own answers are in place unless a scope installs others, so tests can refuse opens, play
// the helper and the disk utility, and move time without root or waiting.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "FerrowCore/Engine/DiskUtilityTool.hpp"
#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/Clock.hpp"

namespace pelorin {

class RawAccessHost {
public:
    virtual ~RawAccessHost() = default;

    // Read-only, through the host layer's device open (which maps /dev/rdiskN to the real node), with
    // a link followed once to the user's image file: the descriptor, or -1 with errno set.
    virtual int openReadOnly(const std::string& path);
    // Where "/usr/libexec/authopen" leads on this machine.
    virtual std::filesystem::path authorizationHelperPath();
    // Whether a device path names a disk of this machine.
    virtual bool isKnownDisk(const std::string& devicePath);
    // The alias of a kernel device path of this machine, links followed (/dev/sdb3 gives disk2s3); none
    // for a path that names no disk with an alias.
    virtual std::optional<std::string> diskAliasOf(const std::string& devicePath);
    // The device node a path opens on this machine, as the user knows it (/dev/disk0 opens /dev/vda); the path
    // itself when it names no device node (an alias of a simulated machine opens a recorded image).
    virtual std::string deviceNodeOf(const std::string& devicePath);
    // Whether the system itself keeps raw reads off the live boot disk, as a Mac's integrity protection
    // does: a recorded Mac does; on Linux only the device's permissions refuse an open.
    virtual bool hasBootDiskIntegrityProtection();
    // Whether this process runs as root, whom no device's permissions refuse.
    virtual bool runsAsRoot();
    // Whether a raw read of a disk whose volumes are mounted needs them unmounted first, as on a Mac. Linux reads a
    // mounted disk raw as it is: there an unmount only takes the user's volume away.
    virtual bool unmountsForRawAccess();
    virtual std::shared_ptr<const ferrow::DiskUtilityTool> diskUtility();
    // Nothing when no session can be created.
    virtual std::unique_ptr<host::DiskArbitration> diskArbitration();
    virtual const host::Clock& clock();

    static RawAccessHost& system();
    static RawAccessHost& current();
};

// Installs a host for every thread of the process while it lives, and puts the previous one back.
class ScopedRawAccessHost {
public:
    explicit ScopedRawAccessHost(RawAccessHost& host);
    ~ScopedRawAccessHost();
    ScopedRawAccessHost(const ScopedRawAccessHost&) = delete;
    ScopedRawAccessHost& operator=(const ScopedRawAccessHost&) = delete;

private:
    RawAccessHost* previous_;
};

}  // namespace pelorin
