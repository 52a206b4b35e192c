#include <gtest/gtest.h>

#include <algorithm>

#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using drevon::DriveDiagnosticReport;
using drevon::FleetHealthGateStatus;
using drevon::KernelDiskLogEvent;
using drevon::KernelLogScan;
using Severity = drevon::SmartAttributeSeverity;

// A drive with an estimated score only: no counters of its own, a driver that keeps none.
DriveDiagnosticReport driveWithoutCounters() {
    auto report = samples::bareReport();
    report.kernelTelemetry = drevon::KernelDriverTelemetry{.bsdName = report.id, .errorCountersReported = false};
    report.loggedKernelErrors.reset();
    report.healthScore = 95;
    report.healthGrade = drevon::driveHealthGradeFrom(95);
    return report;
}

KernelLogScan logOf(const std::string& disk, std::vector<Severity> severities, bool read = true) {
    std::vector<KernelDiskLogEvent> events;
    for (const auto severity : severities) {
        events.push_back({.id = host::Uuid::random(), .timestamp = "2026-12-16 21:40:01.114", .diskID = disk,
                          .severity = severity, .message = "E  kernel[0:0] I/O error, dev vda (disk0), sector 8"});
    }
    return {events, 24, read};
}

// The drive's logged failures are evidence of the drive: its score no longer rests on nothing read, it falls, and an
// alert says what was read; what the log does not hold of it, or the log that was not read, changes nothing.
TEST(DriveLoggedKernelErrors, ADrivesLoggedFailuresAreItsFinding) {
    const auto drive = driveWithoutCounters();
    ASSERT_TRUE(drive.healthRestsOnNothingRead());
    struct Case {
        const char* what;
        KernelLogScan log;
        std::optional<Severity> alert;
        std::int64_t healthAtMost;
    };
    const Case cases[] = {
        {"four failed reads of the medium", logOf(drive.id, {Severity::critical, Severity::critical,
                                                             Severity::critical, Severity::warning}),
         Severity::critical, 45},
        {"time-outs only", logOf(drive.id, {Severity::warning, Severity::warning}), Severity::warning, 85},
        {"another disk's failures", logOf("disk9", {Severity::critical}), std::nullopt, 95},
        {"a log that was not read", logOf(drive.id, {Severity::critical}, false), std::nullopt, 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto taken = drevon::withLoggedKernelErrors(drive, c.log);
        EXPECT_EQ(taken.healthRestsOnNothingRead(), !c.alert);
        EXPECT_LE(taken.healthScore.value_or(-1), c.healthAtMost);
        EXPECT_EQ(taken.hasCriticalRisk(), c.alert == Severity::critical);
        const auto added = taken.earlyFailureWarnings.size() - drive.earlyFailureWarnings.size();
        EXPECT_EQ(added, c.alert ? 1u : 0u);
        if (c.alert && added == 1) {
            const auto& alert = c.alert == Severity::critical ? taken.earlyFailureWarnings.front()
                                                              : taken.earlyFailureWarnings.back();
            EXPECT_EQ(alert.severity, *c.alert);
        }
        // Taken in once: a second look changes nothing.
        EXPECT_EQ(drevon::withLoggedKernelErrors(taken, c.log), taken);
    }
    // A driver whose counters counted the errors already tells them: no second alert for the same failures.
    auto counted = drive;
    counted.kernelTelemetry->errorCountersReported = true;
    counted.kernelTelemetry->readErrors = 4;
    const auto taken = drevon::withLoggedKernelErrors(counted, logOf(drive.id, {Severity::critical}));
    EXPECT_EQ(taken.earlyFailureWarnings, counted.earlyFailureWarnings);
}

// The gate judges a drive by its logged failures: critical for the medium's, a warning for the rest, named by the
// drive; failures of a drive it did not judge are only counted.
TEST(DriveLoggedKernelErrors, TheGateNamesTheDriveAndExitsForWhatItRead) {
    const auto drive = driveWithoutCounters();
    struct Case {
        KernelLogScan log;
        FleetHealthGateStatus status;
        std::string finding;
    };
    const Case cases[] = {
        {logOf(drive.id, {Severity::critical, Severity::warning}), FleetHealthGateStatus::critical,
         "CRITICAL [" + drive.id + "] " + drive.displayName() +
             ": 1 read/write error(s) of the medium logged by the kernel in the last 24h"},
        {logOf(drive.id, {Severity::warning}), FleetHealthGateStatus::warning,
         "WARNING [" + drive.id + "] " + drive.displayName() +
             ": 1 storage I/O error(s) logged by the kernel in the last 24h"},
        {logOf("disk9", {Severity::critical}), FleetHealthGateStatus::healthy,
         "NOTED [kernel log]: 1 storage I/O error(s) of drives in the last 24h, 1 critical"},
    };
    for (const auto& c : cases) {
        const auto gate = drevon::SystemStorageAuditEngine::evaluateHealthGate({drive}, {}, {}, c.log, false);
        EXPECT_EQ(gate.status, c.status) << c.finding;
        EXPECT_NE(std::ranges::find(gate.findings, c.finding), gate.findings.end()) << c.finding;
    }
}

}  // namespace
