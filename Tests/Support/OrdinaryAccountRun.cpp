/*
 * Runs a program as nobody by way of setpriv. One helper turns the program, its arguments and its
 * groups into setpriv's command line, which is then either run to its end or started and left
 * running. Both ways need root and setpriv, which a test can ask about first.
 */
#include "Support/OrdinaryAccountRun.hpp"

#include <unistd.h>

#include <optional>

#include "Support/TempDir.hpp"

namespace testsupport {
namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;

// setpriv's arguments that run `executable` as nobody, a member of `groups` alone.
std::vector<std::string> setprivArguments(const std::filesystem::path& executable,
                                          const std::vector<std::string>& arguments, const std::vector<gid_t>& groups) {
    // These ids must agree with kNobody, which owns the runtime folder made for a run.
    std::vector<std::string> setpriv{"--reuid=65534", "--regid=65534"};
    // setpriv refuses to change the gid unless told what becomes of the supplementary groups, so
    // an empty list still needs an option.
    if (groups.empty()) {
        setpriv.emplace_back("--clear-groups");
    } else {
        std::string list;
        // Groups 6 and 44 become --groups=6,44.
        for (const auto gid : groups) list += (list.empty() ? "" : ",") + std::to_string(gid);
        setpriv.push_back("--groups=" + list);
    }
    // Ends setpriv's own options, so what follows is taken as the program and its arguments.
    setpriv.emplace_back("--");
    setpriv.push_back(executable.string());
    setpriv.insert(setpriv.end(), arguments.begin(), arguments.end());
    return setpriv;
}

}  // namespace

std::optional<std::string> ordinaryAccountUnavailable() {
    if (::geteuid() != 0) return "needs root to run a program as another account";
    if (::access(kSetpriv, X_OK) != 0) return "setpriv is not installed";
    return std::nullopt;
}

ProgramRun runAsNobody(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       const std::vector<gid_t>& groups, ProgramOptions options) {
    // Declared outside the branch so that the folder lasts until runProgram has returned. It stays
    // empty when the caller names a runtime folder.
    std::optional<TempDir> runtime;
    if (!options.environment.contains("XDG_RUNTIME_DIR")) {
        runtime.emplace("drevon-nobody-runtime");
        // The folder is made by root, so it is handed over before the run. If that fails, nothing
        // is run and a default ProgramRun is returned.
        if (::chown(runtime->path().c_str(), kNobody, kNobody) != 0) return {};
        options.environment["XDG_RUNTIME_DIR"] = runtime->path().string();
    }
    return runProgram(kSetpriv, setprivArguments(executable, arguments, groups), options);
}

RunningProgram startAsNobody(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             const std::vector<gid_t>& groups, const ProgramOptions& options) {
    // The program outlives this call, so a folder held here would go too early; the options are
    // passed on as given.
    return RunningProgram(kSetpriv, setprivArguments(executable, arguments, groups), options);
}

}  // namespace testsupport
