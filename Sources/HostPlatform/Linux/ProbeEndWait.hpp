#pragma once
// Waiting for another program's probe of a disk to end, told by the system rather than asked again and again:
// the process that holds a claim lets go of it by closing the claim file, which it opened for writing (inotify
// reports that close); a probing process of another user's, whose claims are kept from this one, is held by a
// process descriptor (pidfd), which reports its end. A wait that cannot be watched for does not wait.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"

namespace host {

// Until no probe holds the claim on the attach `diskSequence` of the disk numbered `deviceNumber` in `lockFile`
// (see DiskProbeClaim), or `deadline` passes; true when none holds it.
bool claimLetGoBy(const std::filesystem::path& lockFile, std::string_view deviceNumber,
                  std::optional<std::uint64_t> diskSequence, std::chrono::steady_clock::time_point deadline);

// When the process `pid` of the process table under `root` started, on the steady clock; none when it cannot be told
// (no such process, a recorded process table).
std::optional<std::chrono::steady_clock::time_point> processStartedAt(const LinuxRoot& root, pid_t pid);

// Until the process `pid` of the process table under `root` has ended, or `deadline` passes; true when it ended.
// `stillIt` says whether `pid` is still the process meant: it is asked once the process is held, so a number handed
// on to another process once the one meant ended is not waited on. Where no process can be held (a kernel without
// process descriptors, a recorded process table) `stillIt` is asked again every 10 ms instead.
bool processEndedBy(const LinuxRoot& root, pid_t pid, const std::function<bool()>& stillIt,
                    std::chrono::steady_clock::time_point deadline);

}  // namespace host
