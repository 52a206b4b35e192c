#pragma once
// Which machine the host layer describes: this Linux machine (the default), or a simulated machine
// recorded in a folder named by DREVON_HOST_FIXTURE. Whole programs choose through the environment;
// tests may also build either backend directly, giving the Linux one a root folder of their own.

#include <filesystem>
#include <optional>
#include <string_view>

namespace host {

inline constexpr std::string_view kHostFixtureVariable = "DREVON_HOST_FIXTURE";

// The simulated machine's folder (absolute) when DREVON_HOST_FIXTURE names a folder; read anew on each call.
std::optional<std::filesystem::path> simulatedMachineRoot();
bool isSimulatedMachine();

// The folder the Linux backends read the system from: "/" on a real machine, a tree of fake sys/, proc/
// and dev/ folders in tests, so no test ever reads this machine's own devices.
struct LinuxRoot {
    std::filesystem::path path{"/"};

    // A path below the root; `relative` has no leading "/" ("sys/block", "proc/self/mountinfo").
    std::filesystem::path operator/(std::string_view relative) const { return path / relative; }
};

}  // namespace host
