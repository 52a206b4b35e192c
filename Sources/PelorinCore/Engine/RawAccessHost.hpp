#pragma once
// What raw device access asks of the machine: the plain open, the tools' places, which disks exist,
// the volume paths DiskArbitration knows and the clock of the authorisation wait. The host's own
// answers are in place unless a scope installs others, so tests can refuse opens, play the
// escalation helper and the disk utility, and move time without root or waiting.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Clock.hpp"

namespace pelorin {

class RawAccessHost {
public:
    virtual ~RawAccessHost() = default;

    // Read-only, through the host layer's device open (which maps /dev/rdiskN to the real node):
    // the descriptor, or -1 with errno set.
    virtual int openReadOnly(const std::string& path);
    // Where a fixed tool path of the system leads on this machine.
    virtual std::filesystem::path toolPath(std::string_view macPath);
    // Whether a device path names a disk of this machine.
    virtual bool isKnownDisk(const std::string& devicePath);
    // Whether a DiskArbitration session can be had at all.
    virtual bool hasDiskArbitration();
    // The volume path of a disk's DiskArbitration description: nothing without a description or a
    // volume path, possibly empty text.
    virtual std::optional<std::string> volumePath(const std::string& bsdName);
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
