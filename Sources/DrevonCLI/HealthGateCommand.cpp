// drevon check [--strict] [--json]: the fleet health gate for scripts; the exit status is the verdict
// (0 OK, 1 WARNING, 2 CRITICAL). Seeds the baseline of every drive that has none. Names the
// kernel log and the panic report folders among the findings when they could not be read.

#include <string>
#include <vector>

#include "DrevonCLI/BaselineSeeding.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {
namespace {

std::string gateJson(const SystemStorageAuditEngine::HealthGateResult& gate, std::size_t driveCount) {
    host::Json json;
    host::JsonObjectWriter{json}("status", std::string(label(gate.status)))(
        "exitCode", static_cast<std::int32_t>(gate.status))("summary", gate.summaryEN)(
        "driveCount", static_cast<std::int64_t>(driveCount))("findings", gate.findings);
    return host::serializeJson(json);
}

// The summary begins with the status the tag in front of it already names ("CRITICAL — 3 urgent …").
std::string withoutStatusWord(const std::string& summary, const std::string& status) {
    const auto lead = status + " — ";
    return summary.starts_with(lead) ? summary.substr(lead.size()) : summary;
}

}  // namespace

void DrevonCLI::runHealthGateCheck(const CommandArguments& args) {
    // The kernel log is read beside the drives: its tool needs only the disks' aliases, which the inspection's
    // first look gives both, and nothing ends the command before it is taken.
    auto kernelLog = kernelLogBesideInspection();
    const auto reports = inspectDrives();
    const auto seeded = seedBaselines(reports);
    const StoragePanicForensicsScanner panicScanner;
    const auto panics = panicScanner.scanRecentStoragePanics(std::nullopt, 30, 10);
    const auto gate = SystemStorageAuditEngine::evaluateHealthGate(reports, seeded.value, panics, kernelLog.get(),
                                                                   args.hasFlag("--strict"),
                                                                   panicScanner.unreadableFolders(std::nullopt));

    if (args.hasFlag("--json")) {
        printEncodedJson([&] { return gateJson(gate, reports.size()); });
    } else {
        const std::string status(label(gate.status));
        printLine("[" + status + "] " + withoutStatusWord(gate.summaryEN, status));
        for (const auto& finding : gate.findings) printLine("  • " + finding);
    }
    // The exit status stays the verdict; a baseline that could not be stored is still worth knowing.
    warnOnBaselineWriteError(seeded.writeError);
    exitWithStatus(static_cast<int>(gate.status));
}

}  // namespace drevon::cli
