// drevon selftest [diskID] [--extended]: the staged self-test of one drive (the first one when no
// identifier is given).

#include <fmt/printf.h>

#include "DrevonCLI/DriveInspection.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/SmartSelfTestEngine.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"

namespace drevon::cli {

void DrevonCLI::runSelfTest(const CommandArguments& args) {
    // An identifier that matches no drive never has another drive tested in its place.
    refuseSecondDisk("selftest", args);
    const auto reports = inspectPhysicalDrives("selftest", args.target());
    if (reports.empty()) {
        printErrorLine("No matching physical drive found.");
        exitWithStatus(1);
    }
    const auto kind = args.hasFlag("--extended") ? SmartSelfTestKind::extended : SmartSelfTestKind::short_;
    const auto report = CommandInterruption::whileCancellable(
        [&] { return SmartSelfTestEngine().runSelfTest(reports.front(), kind, cancelOnInterruption()); });

    printLine(fmt::format("Drevon {} on {} ({}) [{}]",
                          kind == SmartSelfTestKind::extended ? "Extended Deep Self-Test" : "Short Self-Test",
                          report.driveName, host::shownDevicePath(report.diskID),
                          report.passed ? "PASSED" : report.wasNotChecked() ? "NOT CHECKED" : "ISSUES"));
    printLine(fmt::sprintf("  Summary: %s (%.2fs)", report.summaryEN, report.elapsedSeconds));
    for (const auto& stage : report.stages) {
        const char* mark = stage.wasSkipped() ? "–" : stage.passed ? "✓" : "✗";
        printLine("  " + std::string(mark) + " " + stage.nameEN + ": " + stage.detailEN);
    }
    if (!report.passed) exitWithStatus(1);
}

}  // namespace drevon::cli
