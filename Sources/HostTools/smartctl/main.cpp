// smartctl: the system's smartctl for disks named by their aliases. On Linux the installed
// /usr/sbin/smartctl runs with the aliases' device nodes; on a simulated machine the recorded
// output is printed with its exit status.

#include <filesystem>
#include <string>
#include <vector>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/OwnCommandErrors.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/Smartctl/SmartctlStandIn.hpp"
#include "HostPlatform/StandInOutput.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (const auto machine = host::simulatedMachineRoot()) {
            return host::printToolAnswer(host::replaySmartctl(*machine, arguments));
        }
        const auto aliases = host::makeDiskAliases();
        const auto mapped = host::mapSmartctlDeviceArguments(arguments, *aliases);
        // smartctl's status queries end in CHECK CONDITION, which the kernel counts as errors of the
        // disk: they are booked as the system's own.
        std::string kernelName, device;
        for (std::size_t i = 0; i < mapped.size(); ++i) {
            if (mapped[i] == arguments[i]) continue;
            device = mapped[i];
            kernelName = std::filesystem::path(device).filename().string();
        }
        // A reading the disk's bus cannot carry is not worth running smartctl for; only that reading asks the bus.
        if (!kernelName.empty() && host::asksForSatTranslation(arguments)) {
            const auto partition = host::splitPartitionKernelName(kernelName);
            if (const auto disk = host::readBlockDevice(host::LinuxRoot{}, partition ? partition->first : kernelName)) {
                if (const auto refused = host::satRefusal(arguments, device, disk->transport)) {
                    return host::printToolAnswer(*refused);
                }
            }
        }
        vyra::VyraProcessResult result;
        host::OwnCommandErrorLedger().book(kernelName, [&] {
            result = vyra::VyraProcessRunner::run(host::installedSmartctl, mapped, std::nullopt, std::nullopt, true);
        });
        return host::printToolAnswer({std::string(result.stdout.begin(), result.stdout.end()),
                                      std::string(result.stderr.begin(), result.stderr.end()), result.exitCode});
    } catch (const std::exception& e) {
        return host::printToolAnswer({"", std::string("smartctl: ") + e.what() + "\n", 127});
    }
}
