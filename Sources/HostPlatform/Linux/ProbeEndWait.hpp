#pragma once
// Waiting for another program's probe of a disk to end, told by the system rather than asked again and again:
// the process that holds a claim lets go of it by closing the claim file, which it opened for writing (inotify
// reports that close). A wait that cannot be watched for does not wait.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace host {

// Until no probe holds the claim on the attach `diskSequence` of the disk numbered `deviceNumber` in `lockFile`
// (see DiskProbeClaim), or `deadline` passes; true when none holds it.
bool claimLetGoBy(const std::filesystem::path& lockFile, std::string_view deviceNumber,
                  std::optional<std::uint64_t> diskSequence, std::chrono::steady_clock::time_point deadline);

}  // namespace host
