// log: "log show --last <N>h --style compact --predicate …" for the kernel's storage messages. On
// Linux the kernel messages of the window come from journalctl -k (from dmesg when the journal
// gives none) and are printed in compact style with disk aliases for kernel device names; on a
// simulated machine the recorded listing is printed.

#include <chrono>
#include <string>
#include <vector>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/KernelLog/KernelAttachDates.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/KernelLog/LogShowCommand.hpp"
#include "HostPlatform/StandInOutput.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace {

constexpr const char* usage = "usage: log show --last <num>[m|h|d] [--style compact] [--predicate <predicate>]\n";

// The tool's output when it ran and ended well; nothing otherwise.
std::optional<std::string> outputOf(const char* tool, const std::vector<std::string>& arguments) {
    try {
        const auto result = vyra::VyraProcessRunner::run(tool, arguments, std::nullopt, std::nullopt, true);
        if (result.exitCode != 0) return std::nullopt;
        return std::string(result.stdout.begin(), result.stdout.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<host::KernelLogEntry> kernelMessagesSince(std::chrono::system_clock::time_point since) {
    const auto origin = host::kernelClockOrigin();
    const auto epoch = std::chrono::duration_cast<std::chrono::seconds>(since.time_since_epoch()).count();
    if (const auto journal = outputOf("/usr/bin/journalctl",
                                      {"-k", "-q", "--no-pager", "-o", "json", "--since=@" + std::to_string(epoch)})) {
        if (auto entries = host::parseJournalJson(*journal, origin); !entries.empty()) return entries;
    }
    if (const auto ring = outputOf("/usr/bin/dmesg", {"--kernel", "--decode"})) {
        return host::parseDmesgDecoded(*ring, origin);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto request = host::parseLogShowArguments(arguments);
    if (!request) return host::printToolAnswer({"", usage, 64});

    if (const auto machine = host::simulatedMachineRoot()) {
        try {
            const auto recorded = host::readFileIfExists(*machine / "log" / "show.txt");
            return host::printToolAnswer({recorded.value_or(host::compactLogHeading(request->predicateText)), "", 0});
        } catch (const std::exception& e) {
            return host::printToolAnswer({"", std::string("log: ") + e.what() + "\n", 1});
        }
    }
    const auto since = std::chrono::system_clock::now() - request->last;
    const auto aliases = host::makeDiskAliases()->table();
    const auto entries = kernelMessagesSince(host::attachLinesNeededSince(aliases, since));
    return host::printToolAnswer({host::showKernelLog(entries, since, *request, aliases), "", 0});
}
