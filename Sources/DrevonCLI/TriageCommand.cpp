// drevon triage [diskID] [--json]: which of the four fault domains most likely explains each drive's
// trouble, judged with its change since baseline, its newest stored surface scan and its failed requests in
// the kernel log. Seeds the baseline of every drive that has none; never writes the scan history. When the
// kernel log is closed to the user, it says so: its I/O errors are then unknown, not absent.

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "DrevonCLI/BaselineSeeding.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/SeverityText.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/DriveFaultIsolationEngine.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {
namespace {

// The newest stored scan of the drive, found by its stable key or, for older records, by its identifier.
std::optional<SurfaceScanRecord> latestScan(const DriveDiagnosticReport& report,
                                            const SurfaceScanHistoryStore::Records& records) {
    const auto key = DriveBaselineSnapshot::stableDriveKey(report);
    const auto found = std::find_if(records.begin(), records.end(), [&](const SurfaceScanRecord& record) {
        return record.driveKey == key || record.diskID == report.id;
    });
    return found == records.end() ? std::nullopt : std::optional(*found);
}

void printAnalysis(const DriveFaultIsolationReport& analysis, const RescueToolsFound& rescueTools) {
    printLine("[" + analysis.driveID + "] " + analysis.driveName);
    printLine("  Verdict:   " + analysis.headlineEN);
    printLine("  Next Step: " + analysis.recommendedNextStepEN);
    if (analysis.warnAgainstFsckBeforeClone) {
        printLine("  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only " +
                  rescueCloneTool(rescueTools, analysis.driveID).en + "!");
    }
    for (const auto& pillar : analysis.pillars) {
        // A pillar nothing was read for has no score or verdict to show, only what it lacked.
        if (!pillar.hadEvidence) {
            printLine(fmt::format("    • {}    — [NO DATA ] — {}", fittedTo(pillar.titleEN, 19), pillar.summaryEN));
            continue;
        }
        printLine(fmt::sprintf("    • %s %3d%% [%s] — %s", fittedTo(pillar.titleEN, 19), pillar.score,
                               fittedTo(inCapitals(pillar.severity), 8), pillar.summaryEN));
    }
}

}  // namespace

void DrevonCLI::runTriage(const CommandArguments& args) {
    // The kernel log is read beside the drives, as check reads it; a target that names no drive ends the command
    // only once the answer is in. Every failed request of the window is counted, however few are listed.
    refuseSecondDisk("triage", args);
    auto kernelLogScan = kernelLogBesideInspection();
    const auto records = SurfaceScanHistoryStore(std::nullopt, 50).loadRecords();
    const auto reports = inspectPhysicalDrives("triage", args.target(), [&] { kernelLogScan.wait(); });
    const auto seeded = seedBaselines(reports);
    const auto kernelLog = kernelLogScan.get();
    const bool kernelLogWasRead = kernelLog.wasRead;

    // Looked up once for every drive's advice.
    const auto rescueTools = RescueToolsFound::onThisMachine();
    std::vector<DriveFaultIsolationReport> analyses;
    for (const auto& report : reports) {
        const auto delta = seeded.value.find(report.id);
        analyses.push_back(DriveFaultIsolationEngine::analyze(
            rescueTools, report, delta == seeded.value.end() ? std::nullopt : std::optional(delta->second),
            latestScan(report, records), std::nullopt, std::nullopt,
            DriveFaultIsolationEngine::kernelLogErrorsOf(kernelLog, report.id)));
    }

    if (args.hasFlag("--json")) {
        // One object, so that a log that was not read is said beside the analyses it leaves without its errors.
        printEncodedJson([&] {
            host::Json document;
            host::encodeValue(document["analyses"], analyses);
            if (!kernelLogWasRead) document["kernelLogNotReadReason"] = std::string(kernelLogNotReadAdvice());
            return host::serializeJson(document);
        });
        if (!kernelLogWasRead) printErrorLine(kernelLogNotReadAdvice());
    } else {
        printLine(fmt::format("Drevon 4-Pillar Root-Cause Fault Isolation ({} drive(s))", analyses.size()));
        printLine(ruleLine(84));
        if (!kernelLogWasRead) printLine(fmt::format("⚠ {}", kernelLogNotReadAdvice()));
        for (const auto& analysis : analyses) printAnalysis(analysis, rescueTools);
    }
    warnOnBaselineWriteError(seeded.writeError);
}

}  // namespace drevon::cli
