// Every alert that tells the user to clone a drive gives that drive's own steps: its identifier and its device
// node, never the placeholders of advice written for no drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon {
namespace {

using Severity = SmartAttributeSeverity;

// The expected commands further down spell this name out as disk4, so a change here has to be made
// in those strings and in the log message as well.
const std::string kDrive = "disk4";

ferrow::PhysicalDiskInfo driveDisk() {
    auto disk = samples::internalDisk();
    disk.id = kDrive;
    disk.volumes.clear();
    return disk;
}

// Starts with no early failure warnings, so an alert found in a report built on this one was added
// by the producer under test and not by the sample.
DriveDiagnosticReport driveReport() {
    auto report = samples::bareReport();
    report.id = kDrive;
    report.physicalDisk = driveDisk();
    report.earlyFailureWarnings.clear();
    return report;
}

// Reads the recorded smartctl output byte for byte. An unopened file yields an empty vector, not
// an error at this point.
std::vector<std::uint8_t> failingSmartctlDocument() {
    std::ifstream in(std::filesystem::path(buildpaths::fixturesDir) / "smartctl" / "failing-sata-hdd.json",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AlertRescueSteps, EveryCloneAdviceOfAKnownDriveNamesItAndItsDevice) {
    // A recorded machine, where the drive's device node is its own name, and a desktop that hands pelorin:// links
    // to nothing, so the advice gives the steps.
    const testsupport::OnRecordedMac machine;
    const testsupport::TempDir desktop("alert-rescue-desktop");
    const testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", desktop.path().string());
    const testsupport::ScopedEnv configDirs("XDG_CONFIG_DIRS", desktop.path().string());
    // Stops the test here when links are accepted, because the advice would then not spell out the
    // steps that the checks below look for.
    ASSERT_FALSE(RescueToolsFound::onThisMachine().pelorinTakesLinks);
    // The presence of ddrescue depends on the machine running the test, so the full clone command
    // is checked only where the tool was found.
    const bool ddrescueHere = RescueToolsFound::onThisMachine().ddrescue.has_value();

    auto nvme = samples::nvmeTelemetry();
    nvme.mediaErrors = 3;
    nvme.criticalWarning = NVMeCriticalWarningFlags{0x04};
    const KernelDriverTelemetry kernel{.bsdName = kDrive, .readErrors = 5};
    SurfaceScanSummary badBlocks;
    // The display name differs from the drive's identifier on purpose of the check: steps built
    // from "Backup HDD" would not contain the expected disk4 commands.
    badBlocks.targetDisplayName = "Backup HDD";
    badBlocks.totalCells = 256;
    badBlocks.completedCells = 256;
    badBlocks.badBlockCount = 2;
    badBlocks.isCompleted = true;
    // The message mentions sdc while the entry's diskID is disk4, so steps that took their device
    // from the message text would fail the check for /dev/disk4.
    const KernelLogScan loggedFailures({{.id = host::Uuid::random(), .timestamp = "2026-12-16 21:40:01.114",
                                         .diskID = kDrive, .severity = Severity::critical,
                                         .message = "I/O error, dev sdc (disk4), sector 8"}},
                                       24, true);

    // Each report is built by a function called inside the loop, so a failure while building it is
    // traced to its producer. The lambdas capture locals by reference, which must outlive the
    // table.
    const struct {
        const char* producer;
        std::function<DriveDiagnosticReport()> report;
    } cases[] = {
        {"S.M.A.R.T. verdict",
         [] { return *SmartDiagnosticsEngine::parseSmartctlJSON(failingSmartctlDocument(), driveDisk(), {}); }},
        {"NVMe health log",
         [&] { return SmartDiagnosticsEngine::evaluateNVMeReport(driveDisk(), nvme, "Verified", true, {}); }},
        {"driver error counters",
         [&] {
             return SmartDiagnosticsEngine::enrichWithKernelAndBridgeTelemetry(driveReport(), kernel, std::nullopt,
                                                                               std::nullopt, std::nullopt);
         }},
        {"surface scan",
         [&] {
             return SmartDiagnosticsEngine::applySurfaceScanVerdict(RescueToolsFound::onThisMachine(), driveReport(),
                                                                    badBlocks);
         }},
        {"kernel log", [&] { return withLoggedKernelErrors(driveReport(), loggedFailures); }},
    };
    // Begins with a space so that the match holds whatever program path precedes the scan
    // arguments.
    const std::string scanStep = " scan disk4 --mapfile-out disk4.map";
    // The map written by the scan step, disk4.map, is what -m reads here, so both steps must use
    // the same file name. The ddrescue fallback only completes the string, since this text goes
    // unchecked when the tool is absent.
    const std::string cloneStep =
        vyra::shellWord(RescueToolsFound::onThisMachine().ddrescue.value_or("ddrescue").string()) +
        " -d -m disk4.map /dev/disk4 disk4.img disk4.rescue.map";
    for (const auto& [producer, makeReport] : cases) {
        SCOPED_TRACE(producer);
        const auto report = makeReport();
        int namingTheTool = 0;
        for (const auto& alert : report.earlyFailureWarnings) {
            for (const auto* action : {&alert.actionEN, &alert.actionTR}) {
                // Alerts may give other advice, so an action without ddrescue is skipped; the
                // counter records how many were really checked.
                if (action->find("ddrescue") == std::string::npos) continue;
                ++namingTheTool;
                EXPECT_EQ(action->find("<disk>"), std::string::npos) << alert.id << ": " << *action;
                EXPECT_EQ(action->find("<device>"), std::string::npos) << alert.id << ": " << *action;
                EXPECT_NE(action->find(scanStep), std::string::npos) << alert.id << ": " << *action;
                if (ddrescueHere) {
                    EXPECT_NE(action->find(cloneStep), std::string::npos) << alert.id << ": " << *action;
                }
            }
        }
        // Without this, a producer that raised no alert, or none with clone steps, would pass
        // because the loop had nothing to check.
        EXPECT_GT(namingTheTool, 0) << "no alert told how to clone the drive";
        // The advice also lists the alerts' actions.
        for (const auto& advice : report.recommendationsEN) {
            // Only the placeholder is ruled out here, since a recommendation need not contain
            // clone steps.
            EXPECT_EQ(advice.find("<disk>"), std::string::npos) << advice;
        }
    }
}

}  // namespace
}  // namespace drevon
