// drevon panics [--days 30] [--json]: recent kernel panic and diagnostic reports that point at the
// storage stack. Report folders this user may not read are named, never reported clean: in either form the
// answer names them and the command exits with status 1; where none could be read, nothing was checked.

#include <fmt/format.h>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/SeverityText.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {
namespace {

// One shape for every caller: the reports found, and the folders whose reports were not read, so that a script
// never takes an empty list for a clean machine; where no folder could be read at all, it says so.
std::string panicsAnswer(const std::vector<StoragePanicEvent>& events, const std::vector<std::filesystem::path>& unread,
                         bool anyRead) {
    host::Json answer = host::Json::object();
    host::encodeValue(answer["panics"], events);
    answer["foldersNotRead"] = host::Json::array();
    for (const auto& folder : unread) answer["foldersNotRead"].push_back(folder.string());
    if (!anyRead) answer["nothingRead"] = true;
    return host::serializeJson(answer);
}

}  // namespace

void DrevonCLI::runPanics(const CommandArguments& args) {
    const auto days = args.integer("--days", 30);
    const StoragePanicForensicsScanner scanner;
    const auto events = scanner.scanRecentStoragePanics(std::nullopt, days, 25);
    const auto unread = scanner.unreadableFolders(std::nullopt);
    const bool anyRead = scanner.readsAnyFolder(std::nullopt);
    const auto read = StoragePanicForensicsScanner::foldersRead(unread, anyRead);
    const auto notRead = StoragePanicForensicsScanner::panicsNotReadEN(unread, anyRead);
    if (args.hasFlag("--json")) {
        printEncodedJson([&] { return panicsAnswer(events, unread, anyRead); });
        if (read != PanicFoldersRead::every) {
            printErrorLine(notRead);
            exitWithStatus(1);
        }
        return;
    }
    // Where folders went unread the count is what the audit shows for them, never a bare 0.
    const auto found = read == PanicFoldersRead::every ? fmt::format("{} report(s)", events.size())
                                                       : storagePanicCountText(events.size(), read, false);
    printLine(fmt::format("Drevon Storage Kernel Panic Forensics (last {} days): {}", days, found));
    printLine(ruleLine(84));
    if (read != PanicFoldersRead::every) printLine("  ⚠ " + notRead);
    if (events.empty() && read == PanicFoldersRead::every) {
        printLine("  ✅ Clean: Zero NVMe/ANS2, APFS, or USB Storage kernel panic reports found.");
    }
    for (const auto& event : events) {
        printLine(fmt::format("  [{}] {} · {} · {}", inCapitals(event.severity), host::iso8601::format(event.occurredAt),
                              event.matchedSubsystem, event.fileName));
        printLine("      " + event.snippet);
    }
    if (read != PanicFoldersRead::every) exitWithStatus(1);
}

}  // namespace drevon::cli
