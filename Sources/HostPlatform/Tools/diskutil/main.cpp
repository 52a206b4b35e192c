// diskutil: the disk utility of the system on Linux, and on a simulated machine its recordings.
#include <cstdio>
#include <string>
#include <vector>

#include "HostPlatform/DiskUtility/DiskUtilityReplay.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "LinuxDiskUtility.hpp"

namespace {

void write(std::FILE* stream, const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Parsing comes first, so a command line that isn't understood prints the usage and ends with
    // 1 before any disk or recording is touched.
    const auto command = host::parseDiskUtilityCommand(arguments);
    if (!command) {
        write(stderr, host::kDiskUtilityUsage);
        return 1;
    }
    // Declared outside the try block so that results and exceptions leave through the same
    // printing code below.
    host::ToolAnswer answer;
    try {
        if (const auto machine = host::simulatedMachineRoot()) {
            answer = host::DiskUtilityReplay(*machine).run(*command);
        } else {
            answer = diskutil::runOnLinux(*command);
        }
    } catch (const std::exception& e) {
        // Replaces the whole answer: the exception's text goes to standard error and nothing to
        // standard output.
        answer = {"", std::string("diskutil: ") + e.what() + "\n", 1};
    }
    write(stdout, answer.standardOutput);
    write(stderr, answer.standardError);
    // Output may still be buffered until here, so a failed flush turns even a successful answer
    // into exit status 1.
    return std::fflush(stdout) == 0 ? answer.exitCode : 1;
}
