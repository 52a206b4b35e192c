// diskutil: the disk utility of the system on Linux, and on a simulated machine its recordings.
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/DiskUtilityReplay.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"
#include "HostPlatform/Linux/DetachedProbe.hpp"
#include "HostPlatform/StandInOutput.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "LinuxDiskUtility.hpp"

int main(int argc, char** argv) {
    // A probe handed over by a program that listed the disks runs here, detached from it.
    if (host::runHandedOverProbe(argc, argv)) return 0;
    host::takeProbeWaitFromParent();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto command = host::parseDiskUtilityCommand(arguments);
    if (!command) {
        return host::printToolAnswer({"", host::kDiskUtilityUsage, 1});
    }
    host::ToolAnswer answer;
    try {
        if (const auto machine = host::simulatedMachineRoot()) {
            answer = host::DiskUtilityReplay(*machine).run(*command);
        } else {
            answer = diskutil::runOnLinux(*command);
        }
    } catch (const std::exception& e) {
        answer = {"", std::string("diskutil: ") + e.what() + "\n", 1};
    }
    // Whatever outside text reached the answer (a mount point, a checker's words, a recorded name) moves no
    // terminal's cursor; the answer's own lines stay lines.
    answer.standardOutput = host::withControlCharactersReplaced(answer.standardOutput, "\t\n");
    answer.standardError = host::withControlCharactersReplaced(answer.standardError, "\t\n");
    return host::printToolAnswer(answer);
}
