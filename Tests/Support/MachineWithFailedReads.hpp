#pragma once
// The simulated virtual machine (no counters of its one drive) with its kernel log opened, holding four reads of
// its disk that failed on the medium and one request that timed out: a drive whose only evidence is its log.

#include <filesystem>

namespace testsupport {

// Copies the machine into `folder`/machine, writes its log there and returns the copy.
std::filesystem::path machineWithFailedReads(const std::filesystem::path& folder);

}  // namespace testsupport
