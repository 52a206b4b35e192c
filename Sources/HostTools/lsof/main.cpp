// lsof: on a simulated machine the recorded answers for its mount points; elsewhere the system's
// lsof, run as it is.

#include <string>
#include <vector>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Lsof/LsofReplay.hpp"
#include "HostPlatform/StandInOutput.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace {

constexpr const char* installedLsof = "/usr/bin/lsof";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (const auto machine = host::simulatedMachineRoot()) {
            return host::printToolAnswer(host::replayLsof(*machine, arguments));
        }
        const auto result = vyra::VyraProcessRunner::run(installedLsof, arguments, std::nullopt, std::nullopt, true);
        return host::printToolAnswer({std::string(result.stdout.begin(), result.stdout.end()),
                                      std::string(result.stderr.begin(), result.stderr.end()), result.exitCode});
    } catch (const std::exception& e) {
        return host::printToolAnswer({"", std::string("lsof: ") + e.what() + "\n", 127});
    }
}
