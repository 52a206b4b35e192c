#pragma once
// The right to probe one attach of a disk, shared by every program of the user (root's by all of root's): a
// lock on one byte of a file beside the probe store, the byte chosen by the disk's device number and the
// kernel's sequence number of the attach. A loop device detached while its probe runs hands its number to
// the next attach, whose probe is thus not held up by the earlier one. Programs built before attaches were
// told apart lock the device number's byte alone, exclusively: a claim also holds that byte shared, so
// those programs and these never probe one disk at once, while claims on attaches under one number do not
// exclude each other. Held by the open file, so the process a probe is handed to keeps it for as long as
// it probes, and a process that ends lets go of it. The file is its owner's alone (0600): a lock another user could take would stop
// its owner from probing that disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {

struct ProbeClaimAttempt;

class DiskProbeClaim {
public:
    // The claim on the attach `diskSequence` of the disk numbered `deviceNumber` ("major:minor"); on kernels
    // without sequence numbers, on the device number alone.
    static ProbeClaimAttempt take(const std::filesystem::path& lockFile, std::string_view deviceNumber,
                                  std::optional<std::uint64_t> diskSequence);

    // Whether a probe of that attach runs now, asked without taking the claim.
    static bool isTaken(const std::filesystem::path& lockFile, std::string_view deviceNumber,
                        std::optional<std::uint64_t> diskSequence);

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
