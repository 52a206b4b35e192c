// drevon writers [--top 12] [--json]: the running processes that wrote most to storage. Without root the
// system shows only the caller's own processes, and the list says so.

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/OwnProcessesOnly.hpp"
#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {

void DrevonCLI::runTopWriters(const CommandArguments& args) {
    const DiskIOProcessInspector inspector;
    const auto writers = inspector.topDiskWriters(args.integer("--top", 12), 1'048'576);
    const bool seesEveryUser = inspector.seesEveryUser();
    if (args.hasFlag("--json")) {
        printEncodedJson([&] { return ownProcessesAnswer("writers", writers, seesEveryUser); });
        if (!seesEveryUser) printErrorLine(kOwnProcessesOnly);
        return;
    }
    printLine(fmt::format("Drevon Top SSD TBW Writers (Top {} active processes)", writers.size()));
    printLine(ruleLine(78));
    if (!seesEveryUser) printLine(fmt::format("  ⚠ {}", kOwnProcessesOnly));
    for (const auto& writer : writers) {
        printLine(fmt::sprintf("  PID %-6d %s Write: %s Read: %s%s", writer.pid, paddedRight(writer.processName, 26),
                               paddedRight(formatBytes(writer.bytesWritten), 10),
                               paddedRight(formatBytes(writer.bytesRead), 10),
                               writer.isHeavySSDWriter() ? " [HEAVY TBW]" : ""));
    }
}

}  // namespace drevon::cli
