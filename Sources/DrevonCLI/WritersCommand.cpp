// drevon writers [--top 12] [--json]: the running processes that wrote most to storage. Without root the
// system shows only the caller's own processes, and the list says so. Two kinds of figure hold bytes of another
// process, and both forms say which: a kernel thread's (a loop device's worker writes again what a process wrote
// into the file system on the device), and a writer's whose data another process deleted before it reached the
// disk (the kernel charges the deletion to the one that deleted it, not to the writer).

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/OwnProcessesOnly.hpp"
#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {
namespace {

constexpr std::uint64_t kShownBytes = 1'048'576;

constexpr std::string_view kForOthersNote =
    "[for others]: a kernel thread writes for processes (a loop device's worker writes the backing file of what was "
    "written into the file system on the device), so its bytes are counted for the process that wrote them too.";

std::string discardedNote(const DiskIOProcessInspector::OthersWritesDiscarded& discarded) {
    return fmt::format("PID {} ({}) deleted {} that other processes wrote before it reached the disk: it is still "
                       "counted for the processes that wrote it, as the system keeps no record of whose it was.",
                       discarded.pid, discarded.processName, formatBytes(discarded.bytes));
}

std::string writersAnswer(const std::vector<ProcessDiskIOItem>& writers, bool seesEveryUser,
                          const std::vector<DiskIOProcessInspector::OthersWritesDiscarded>& discarded) {
    auto answer = ownProcessesDocument("writers", writers, seesEveryUser);
    host::encodeValue(answer["othersWritesDiscarded"], discarded);
    answer["note"] = kWriteCountsNote;
    return host::serializeJson(answer);
}

}  // namespace

void DrevonCLI::runTopWriters(const CommandArguments& args) {
    const DiskIOProcessInspector inspector;
    const auto writers = inspector.topDiskWriters(args.integer("--top", 12), kShownBytes);
    const auto discarded = inspector.othersWritesDiscarded(kShownBytes);
    const bool seesEveryUser = inspector.seesEveryUser();
    if (args.hasFlag("--json")) {
        printEncodedJson([&] { return writersAnswer(writers, seesEveryUser, discarded); });
        if (!seesEveryUser) printErrorLine(kOwnProcessesOnly);
        return;
    }
    printLine(writers.empty() ? std::string("Drevon Top SSD TBW Writers (no process has read or written 1 MiB yet)")
                              : fmt::format("Drevon Top SSD TBW Writers (Top {} active processes)", writers.size()));
    printLine(ruleLine(78));
    if (!seesEveryUser) printLine(fmt::format("  ⚠ {}", kOwnProcessesOnly));
    bool anyForOthers = false;
    for (const auto& writer : writers) {
        const bool forOthers = DiskIOProcessInspector::writesForOthers(writer);
        anyForOthers = anyForOthers || forOthers;
        printLine(fmt::sprintf("  PID %-6d %s Write: %s Read: %s%s%s", writer.pid,
                               paddedRight(writer.processName, 26), paddedRight(formatBytes(writer.bytesWritten), 10),
                               paddedRight(formatBytes(writer.bytesRead), 10),
                               writer.isHeavySSDWriter() ? " [HEAVY TBW]" : "", forOthers ? " [for others]" : ""));
    }
    if (anyForOthers) printLine(fmt::format("  {}", kForOthersNote));
    for (const auto& process : discarded) printLine(fmt::format("  ⚠ {}", discardedNote(process)));
    if (!writers.empty()) printLine(fmt::format("  {}", kWriteCountsNote));
}

}  // namespace drevon::cli
