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
        // Root's answer stays the bare list; anyone else's is an object that says whose processes it holds.
        printEncodedJson([&] {
            if (seesEveryUser) return host::encodeJson(writers);
            host::Json answer = host::Json::object();
            host::encodeValue(answer["writers"], writers);
            answer["ownProcessesOnly"] = true;
            return host::serializeJson(answer);
        });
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
