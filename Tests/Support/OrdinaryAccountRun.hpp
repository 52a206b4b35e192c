#pragma once
// A program run as an ordinary account (nobody) through setpriv, from a test that runs as root. The run gets a
// runtime folder of its own, owned by that account and removed with the run, so nothing of the account's is left
// behind in the system's temporary folder.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/BundleProgram.hpp"

namespace testsupport {

// Why such a run cannot be made here (not root, no setpriv); none when it can.
std::optional<std::string> ordinaryAccountUnavailable();

// `executable` run as nobody, a member of `groups` alone.
ProgramRun runAsNobody(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       const std::vector<gid_t>& groups = {}, ProgramOptions options = {});

}  // namespace testsupport
