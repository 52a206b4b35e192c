// drevon status [diskID] [--json] (also `smart`): every drive's health, telemetry and change since its
// baseline, as text or as the JSON bundle, with each drive's failed requests in the kernel log of the last day
// among its findings. Seeds the baseline of every drive that has none.

#include "DrevonCLI/BaselineSeeding.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/StatusLayout.hpp"
#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {
namespace {

void printJSONBundle(const std::vector<DriveDiagnosticReport>& reports) {
    try {
        const auto data = DiskHealthReportBuilder::buildJSONData(reports, std::nullopt, std::nullopt, std::nullopt);
        printJson(std::string(data.begin(), data.end()));
    } catch (const host::JsonEncodeError&) {
        // A bundle that cannot be encoded prints nothing.
    }
}

void printText(const std::vector<DriveDiagnosticReport>& reports, const DriveBaselineStore::Deltas& deltas,
               const DriveLabelStore::Notes& notes) {
    for (const auto& line : statusHeadingLines(reports.size())) printLine(line);
    for (const auto& report : reports) {
        const auto note = notes.find(DriveBaselineSnapshot::stableDriveKey(report));
        const auto delta = deltas.find(report.id);
        for (const auto& line :
             statusDriveLines(report, note == notes.end() ? std::nullopt : std::optional(note->second),
                              delta == deltas.end() ? std::nullopt : std::optional(delta->second)))
            printLine(line);
    }
}

}  // namespace

void DrevonCLI::runStatus(const CommandArguments& args) {
    refuseSecondDisk("status", args);
    auto kernelLog = kernelLogBesideInspection();
    const auto inspected = inspectPhysicalDrives("status", args.target(), [&] { kernelLog.wait(); });
    const auto seeded = seedBaselines(inspected);
    // Each drive as its failed requests in the kernel log show it, as check, triage and the audit see it.
    const auto reports = withLoggedKernelErrors(inspected, kernelLog.get());
    const auto notes = DriveLabelStore().loadAll();

    if (args.hasFlag("--json")) {
        printJSONBundle(reports);
    } else {
        printText(reports, seeded.value, notes);
    }
    warnOnBaselineWriteError(seeded.writeError);
}

}  // namespace drevon::cli
