// drevon baseline [--reset diskID|all]: every drive's change since its degradation baseline, or the
// baselines of the chosen drives taken anew (the degradation so far acknowledged).

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "DrevonCLI/BaselineChangeText.hpp"
#include "DrevonCLI/BaselineSeeding.hpp"
#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {
namespace {

// "--reset" alone or "--reset all" chooses every drive, any other value the drive it names.
void resetBaselines(const std::vector<DriveDiagnosticReport>& reports, const std::optional<std::string>& value) {
    // The value is absent when "--reset" is the last argument; then no name is normalized and
    // every drive is chosen. With no reports at all, "all" resets nothing and prints nothing.
    const auto identifier = value ? normalizedDiskIdentifier(*value) : std::string("all");
    // Checked before the store is created, so a name that matches no report resets nothing.
    // `value` is set in this branch, since without it the identifier would be "all".
    if (identifier != "all" && std::none_of(reports.begin(), reports.end(),
                                            [&](const DriveDiagnosticReport& report) { return report.id == identifier; })) {
        refuseUnmatchedDrive("baseline", identifier, host::trimmingWhitespaceAndNewlines(*value));
    }
    DriveBaselineStore store;
    for (const auto& report : reports) {
        if (identifier != "all" && report.id != identifier) continue;
        // Each drive is a cancellable run of its own. A signal during one lets its reset finish,
        // then the process exits before the confirmation is printed; earlier drives stay reset and
        // later ones are not touched.
        const auto reset = CommandInterruption::whileCancellable(
            [&] { return store.resetBaseline(report, std::chrono::system_clock::now()); });
        exitOnBaselineWriteError(reset.writeError);
        printLine("✅ Baseline reset (acknowledged) for [" + report.id + "] " + report.displayName());
    }
}

// The heading counts all reports, but a drive without an entry in `deltas` is skipped, so fewer
// drives may follow than it announces.
void printBaselines(const std::vector<DriveDiagnosticReport>& reports, const DriveBaselineStore::Deltas& deltas) {
    printLine(fmt::format("Drevon Per-Drive S.M.A.R.T. Degradation Watchdog Baselines ({} drive(s))", reports.size()));
    printLine(ruleLine(82));
    for (const auto& report : reports) {
        const auto found = deltas.find(report.id);
        if (found == deltas.end()) continue;
        const auto& delta = found->second;
        // Degradation is tested first and wins over missing counts. Otherwise one of the two
        // counts is enough for "OK": bad sectors read without kernel errors will do, health and
        // wear alone will not.
        const auto read = baselineReadings(report);
        // A drive none of whose counts is read is stable only as far as nobody looked.
        const char* verdict = delta.hasActiveDegradation()          ? "⚠ DEGRADATION DETECTED"
                              : !read.badSectors && !read.kernelErrors ? "NOT CHECKED (no counters read)"
                                                                       : "OK (Stable)";
        printLine(fmt::format("[{}] {} — {} (since {})", report.id, report.displayName(), verdict,
                              host::iso8601::format(delta.baselineCapturedAt)));
        printLine(fmt::sprintf("    Δ Health: %s | Δ Wear: %s | New Bad: %s | New Kernel Err: %s | Added TBW: %s",
                               changeText("%+lld%%", delta.healthDelta, read.health),
                               changeText("%+lld%%", delta.wearDelta, read.wear),
                               changeText("%+lld", delta.newBadSectors, read.badSectors),
                               changeText("%+lld", delta.newKernelErrors, read.kernelErrors),
                               addedWrittenText(delta.addedWrittenBytes, read.written)));
    }
}

}  // namespace

void DrevonCLI::runBaseline(const CommandArguments& args) {
    const auto reports = inspectDrives();
    const auto& all = args.all();
    if (std::find(all.begin(), all.end(), "--reset") != all.end()) {
        resetBaselines(reports, args.value("--reset"));
        return;
    }
    const auto seeded = seedBaselines(reports);
    // The table comes first because a write error ends the process on the next line, which would
    // otherwise withhold the changes already worked out.
    printBaselines(reports, seeded.value);
    exitOnBaselineWriteError(seeded.writeError);
}

}  // namespace drevon::cli
