// log: "log show --last <N>h --style compact --predicate …" for the kernel's storage messages. On
// Linux the kernel messages of the window come from journalctl -k (from the kernel's ring buffer,
// /dev/kmsg, when the journal gives none); the lines of the block layer and the disk drivers among them
// are printed in compact style, each with the alias of the device its device field names; on a simulated
// machine the recorded listing is printed. When neither source can be read (an ordinary user
// where dmesg is restricted and the journal is closed to them, or anyone but root where dmesg is restricted
// and the journal keeps no files), it says so and fails.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/KernelLog/KernelAttachDates.hpp"
#include "HostPlatform/KernelLog/KernelRingBuffer.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/KernelLog/LogShowCommand.hpp"
#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"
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

// The aliases of the disks, present and gone since `goneSince` (every one without it). A program that already
// listed the disks hands over their aliases; anyone else's call lists them here.
host::DiskAliasTable aliasesGoneSince(std::optional<std::chrono::system_clock::time_point> goneSince = std::nullopt) {
    auto handedOver = host::handedOverAliasTable({}, goneSince);
    return handedOver ? std::move(*handedOver) : host::makeDiskAliases()->table();
}

// What the journal and the ring buffer gave since `since`, and the aliases their lines are read with.
struct KernelMessages {
    host::KernelMessageSources sources;
    host::DiskAliasTable aliases;
};

KernelMessages kernelMessagesSince(std::chrono::system_clock::time_point since) {
    const auto origin = host::kernelClockOrigin();
    KernelMessages read{{std::nullopt, std::nullopt, host::callerSeesSystemJournal(), host::systemJournalHoldsFiles(),
                         host::journalDaemonRuns()},
                        {}};
    auto& sources = read.sources;
    // A journal that keeps no files answers nothing (and that answer is no reading): it is not asked. It is asked
    // from as far back as the aliases date a change of hands, which may take every gone disk.
    if (sources.journalHoldsFiles) {
        read.aliases = aliasesGoneSince();
        const auto from = host::attachLinesNeededSince(read.aliases, since);
        const auto epoch = std::chrono::duration_cast<std::chrono::seconds>(from.time_since_epoch()).count();
        if (const auto journal = outputOf("/usr/bin/journalctl", {"-k", "-q", "--no-pager", "-o", "json",
                                                                  "--since=@" + std::to_string(epoch)})) {
            sources.journal = host::parseJournalJson(*journal, origin);
        }
    }
    // The ring buffer is read only when the journal gave nothing: it holds less. It holds every line it has whatever
    // the window, so a disk gone before its oldest line names none of them.
    if (!sources.journal || sources.journal->empty()) {
        sources.ring = host::readKernelRingBuffer(origin);
        if (!sources.journalHoldsFiles && sources.ring) {
            std::optional<std::chrono::system_clock::time_point> oldest;
            for (const auto& entry : *sources.ring) {
                if (!oldest || entry.time < *oldest) oldest = entry.time;
            }
            read.aliases = aliasesGoneSince(oldest);
        }
    }
    return read;
}

host::ToolAnswer refused(std::string_view why) { return {"", std::string(why), host::kernelLogRefusedStatus}; }

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto request = host::parseLogShowArguments(arguments);
    if (!request) return host::printToolAnswer({"", usage, 64});

    if (const auto machine = host::simulatedMachineRoot()) {
        // A machine whose recording says its log was kept from the user who asked.
        if (std::filesystem::exists(*machine / "log" / "refused")) {
            return host::printToolAnswer(refused(host::kernelLogRefusedMessage));
        }
        try {
            const auto recorded = host::readFileIfExists(*machine / "log" / "show.txt");
            return host::printToolAnswer({recorded.value_or(host::compactLogHeading(request->predicateText)), "", 0});
        } catch (const std::exception& e) {
            return host::printToolAnswer({"", std::string("log: ") + e.what() + "\n", 1});
        }
    }
    try {
        const auto since = std::chrono::system_clock::now() - request->last;
        auto read = kernelMessagesSince(since);
        const auto refusal = host::kernelLogRefusal(read.sources);
        auto entries = host::readableKernelMessages(std::move(read.sources));
        // An empty listing would read as a clean log: one that could not be read is said to be so.
        if (!entries) return host::printToolAnswer(refused(refusal));
        host::ProbeReadLines probeReads([] { return host::probeReadsOf({}); });
        return host::printToolAnswer(
            {host::showKernelLog(std::move(*entries), since, *request, read.aliases, std::move(probeReads)), "", 0});
    } catch (const std::exception& e) {
        // The disks could not be named (no runtime folder for their aliases, say): no listing stands for the log.
        return host::printToolAnswer({"", std::string("log: ") + e.what() + "\n", 1});
    }
}
