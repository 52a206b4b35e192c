#pragma once
// A program run as an ordinary account (nobody) through setpriv, from a test that runs as root. The run gets a
// runtime folder of its own, owned by that account and removed with the run, so nothing of the account's is left
// behind in the system's temporary folder, unless the test gives one of its own.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/BundleProgram.hpp"

namespace testsupport {

// Why such a run cannot be made here (not root, no setpriv); none when it can.
std::optional<std::string> ordinaryAccountUnavailable();

// `executable` run as nobody, a member of `groups` alone. A runtime folder given in `options` (XDG_RUNTIME_DIR, owned
// by nobody) is used instead of one of the run's own, so that what the account's programs keep lasts across runs.
ProgramRun runAsNobody(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       const std::vector<gid_t>& groups = {}, ProgramOptions options = {});

// The same, started and not waited for; the runtime folder is the caller's to give in `options`.
RunningProgram startAsNobody(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             const std::vector<gid_t>& groups, const ProgramOptions& options);

}  // namespace testsupport
