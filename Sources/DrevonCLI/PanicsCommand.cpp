// drevon panics [--days 30] [--json]: recent kernel panic and diagnostic reports that point at the
// storage stack. Report folders this user may not read are named, never reported clean.

#include <fmt/format.h>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/SeverityText.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {

void DrevonCLI::runPanics(const CommandArguments& args) {
    const auto days = args.integer("--days", 30);
    const StoragePanicForensicsScanner scanner;
    const auto events = scanner.scanRecentStoragePanics(std::nullopt, days, 25);
    if (args.hasFlag("--json")) {
        printEncodedJson([&] { return host::encodeJson(events); });
        return;
    }
    printLine(fmt::format("Drevon Storage Kernel Panic Forensics (last {} days): {} report(s)", days,
                          events.size()));
    printLine(ruleLine(84));
    // Folders that could not be read are never reported clean.
    const auto unread = scanner.unreadableFolders(std::nullopt);
    if (!unread.empty()) printLine("  ⚠ " + StoragePanicForensicsScanner::foldersNotReadEN(unread));
    if (events.empty() && unread.empty()) {
        printLine("  ✅ Clean: Zero NVMe/ANS2, APFS, or USB Storage kernel panic reports found.");
    }
    for (const auto& event : events) {
        printLine(fmt::format("  [{}] {} · {} · {}", inCapitals(event.severity), host::iso8601::format(event.occurredAt),
                              event.matchedSubsystem, event.fileName));
        printLine("      " + event.snippet);
    }
}

}  // namespace drevon::cli
