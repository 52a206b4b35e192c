#pragma once
// The right to probe one disk, shared by every program of the user (root's by all of root's): a lock on
// one byte of a file beside the probe store, the byte chosen by the disk's device number. Held by the
// open file, so the process a probe is handed to keeps it for as long as it probes, and a process that
// ends lets go of it. The file is its owner's alone (0600): a lock another user could take would stop
// its owner from probing that disk.

#include <filesystem>
#include <optional>
#include <string_view>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {

struct ProbeClaimAttempt;

class DiskProbeClaim {
public:
    // The claim on the disk numbered `deviceNumber` ("major:minor").
    static ProbeClaimAttempt take(const std::filesystem::path& lockFile, std::string_view deviceNumber);

    // Whether a probe of the disk runs now, asked without taking the claim.
    static bool isTaken(const std::filesystem::path& lockFile, std::string_view deviceNumber);

    // A claim taken by another process and handed over as the descriptor `fd` (kept open across exec).
    static DiskProbeClaim handedOver(int fd) { return DiskProbeClaim(FileDescriptor(fd)); }
    // The descriptor that holds the claim, to hand it to the process that will probe.
    int descriptor() const { return fd_.get(); }

private:
    explicit DiskProbeClaim(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};

struct ProbeClaimAttempt {
    std::optional<DiskProbeClaim> claim;
    // Without a claim: true when another probe of the disk holds it, false when the claim file could not
    // be used (not there to create, not its owner's), which says nothing about other probes.
    bool heldElsewhere = false;
};

}  // namespace host
