#include <gtest/gtest.h>

#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

namespace {

using drevon::DriveBaselineDelta;
using drevon::DriveDiagnosticReport;
using drevon::FleetHealthGateStatus;
using drevon::KernelDiskLogEvent;
using drevon::KernelLogScan;
using drevon::kernelLogNotReadAdvice;
using drevon::StoragePanicEvent;
using drevon::SystemStorageAuditEngine;
using Severity = drevon::SmartAttributeSeverity;
using Deltas = std::map<std::string, DriveBaselineDelta>;

// A drive whose own counters and driver's error counters were read.
DriveDiagnosticReport drive(std::vector<Severity> alerts = {}) {
    auto report = samples::bareReport();
    report.smartSource = drevon::SmartTelemetrySource::nativeIOKitNVMe;
    report.kernelTelemetry = drevon::KernelDriverTelemetry{.bsdName = report.id};
    for (const auto severity : alerts) report.earlyFailureWarnings.push_back(samples::alert(severity));
    return report;
}

DriveBaselineDelta delta(std::int64_t newBadSectors, std::int64_t newPendingSectors, std::int64_t newKernelErrors,
                         std::int64_t healthDelta) {
    DriveBaselineDelta value;
    value.driveKey = "sn:S4EVNX0R123456";
    value.newBadSectors = newBadSectors;
    value.newPendingSectors = newPendingSectors;
    value.newKernelErrors = newKernelErrors;
    value.healthDelta = healthDelta;
    return value;
}

StoragePanicEvent panic(Severity severity) {
    return {.id = host::Uuid::random(),
            .fileName = "SleepWake.diag",
            .filePath = "/Library/Logs/DiagnosticReports/SleepWake.diag",
            .occurredAt = std::chrono::system_clock::now(),
            .matchedSubsystem = "NVMe / ANS2 Controller",
            .severity = severity,
            .snippet = "NVMe Timeout"};
}

SystemStorageAuditEngine::HealthGateResult gate(const std::vector<DriveDiagnosticReport>& drives,
                                                const Deltas& deltas = {},
                                                const std::vector<StoragePanicEvent>& panics = {},
                                                bool strict = false, const KernelLogScan& kernelLog = {}) {
    return SystemStorageAuditEngine::evaluateHealthGate(drives, deltas, panics, kernelLog, strict);
}

KernelDiskLogEvent logEvent(Severity severity) {
    return {.id = host::Uuid::random(), .timestamp = "2024-11-18 09:14:02.118", .diskID = "disk1",
            .severity = severity, .message = "disk1: I/O error"};
}

// The gate weighs no kernel log events, but counts the drives' and names a log that was not read, first in the
// headline, so an OK never covers it.
TEST(HealthGateTests, KernelLogEventsLeaveTheGateAloneAndAnUnreadLogIsNamed) {
    struct Case {
        KernelLogScan kernelLog;
        FleetHealthGateStatus status;
        std::vector<std::string> findings;
    };
    const std::vector<Case> cases{
        {{}, FleetHealthGateStatus::healthy, {}},
        {{{logEvent(Severity::warning), logEvent(Severity::critical)}, 24, true},
         FleetHealthGateStatus::healthy,
         {"NOTED [kernel log]: 2 storage I/O error(s) of drives in the last 24h, 1 critical"}},
        {{{}, 24, false},
         FleetHealthGateStatus::healthy,
         // The advice is this machine's: whether its journal keeps files decides who may read the log.
         {"NOT CHECKED [kernel log]: " + std::string(kernelLogNotReadAdvice())}},
    };
    for (const auto& c : cases) {
        const auto result = gate({}, {}, {}, false, c.kernelLog);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.findings, c.findings);
        // The headline names an unread log before its verdict.
        EXPECT_EQ(result.summaryEN.starts_with("OK — Kernel log not read — "), !c.kernelLog.wasRead) << result.summaryEN;
    }
    // The note is no finding of the status: a warning still counts its own findings only.
    const auto warned = gate({drive({Severity::warning})}, {}, {}, false, {{}, 24, false});
    EXPECT_EQ(warned.summaryEN, "WARNING — Kernel log not read — 1 non-fatal storage warning(s) across 1 drive(s).");
    EXPECT_EQ(warned.findings.size(), 2u);
}

// Panic report folders this user may not read are named beside an OK, never counted as free of panics.
TEST(HealthGateTests, UnreadPanicReportFoldersAreNamed) {
    const auto result = SystemStorageAuditEngine::evaluateHealthGate({}, {}, {}, {}, false,
                                                                     {"/var/lib/systemd/pstore", "/var/crash"});
    EXPECT_EQ(result.status, FleetHealthGateStatus::healthy);
    EXPECT_EQ(result.findings, std::vector<std::string>{"NOT CHECKED [panic reports]: Panic reports not read in "
                                                        "/var/lib/systemd/pstore, /var/crash: listing needs root."});
}

// "OK — All 1 drive(s) healthy, …, 0 storage panics" stood for a drive, a log and crash records nobody read. Each
// unread source is named in the headline; a strict gate makes that a warning (exit status 1).
TEST(HealthGateTests, WhatWasNotReadIsNamedInTheHeadlineAndFailsAStrictGate) {
    auto unread = samples::bareReport();
    unread.kernelTelemetry = drevon::KernelDriverTelemetry{.bsdName = unread.id, .errorCountersReported = false};
    const KernelLogScan closedLog{{}, 24, false};
    const std::vector<std::filesystem::path> closedFolders{"/var/crash"};
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        const auto result =
            SystemStorageAuditEngine::evaluateHealthGate({unread}, {}, {}, closedLog, strict, closedFolders);
        EXPECT_EQ(result.status, strict ? FleetHealthGateStatus::warning : FleetHealthGateStatus::healthy);
        // The unread kernel log leads the headline after its status; the other sources follow the verdict.
        EXPECT_EQ(result.summaryEN, std::string(strict ? "WARNING" : "OK") +
                                        " — Kernel log not read — No finding in what was read across 1 drive(s); NOT CHECKED: S.M.A.R.T. "
                                        "and kernel error counters of " + unread.id + ", crash records.");
        EXPECT_EQ(result.findings.at(0), "NOT CHECKED [" + unread.id + "] " + unread.displayName() +
                                             ": S.M.A.R.T. and kernel error counters of " + unread.id + " not read");
        EXPECT_EQ(result.findings.size(), 3u);
    }
    // A drive read in full, with everything else read, is the plain OK, strict or not.
    EXPECT_EQ(gate({drive()}, {}, {}, true).summaryEN,
              "OK — All 1 drive(s) healthy, 0 active degradations, 0 storage panics.");
}

TEST(HealthGateTests, NothingFoundIsHealthy) {
    const auto empty = gate({});
    EXPECT_EQ(empty.status, FleetHealthGateStatus::healthy);
    EXPECT_EQ(empty.summaryEN, "OK — All 0 drive(s) healthy, 0 active degradations, 0 storage panics.");
    EXPECT_TRUE(empty.findings.empty());
    EXPECT_EQ(rawValue(empty.status), 0);
}

TEST(HealthGateTests, AdvisoriesCountOnlyWhenStrict) {
    const auto lenient = gate({drive({Severity::advisory})});
    EXPECT_EQ(lenient.status, FleetHealthGateStatus::healthy);
    EXPECT_TRUE(lenient.findings.empty());

    const auto strict = gate({drive({Severity::advisory, Severity::warning})}, {}, {}, true);
    EXPECT_EQ(strict.status, FleetHealthGateStatus::warning);
    EXPECT_EQ(rawValue(strict.status), 1);
    // Warnings come before advisories, whatever the alerts' order.
    EXPECT_EQ(strict.findings,
              (std::vector<std::string>{"WARNING [disk0] APPLE SSD AP1024Z Media: 8 sectors waiting to be remapped",
                                        "ADVISORY [disk0] APPLE SSD AP1024Z Media: 8 sectors waiting to be remapped"}));
    EXPECT_EQ(strict.summaryEN, "WARNING — 2 non-fatal storage warning(s) across 1 drive(s).");
}

TEST(HealthGateTests, DegradationSinceBaselineIsCritical) {
    struct Case {
        DriveBaselineDelta delta;
        bool degraded;
    };
    const Case cases[] = {
        {delta(0, 0, 0, -4), false},
        {delta(-2, -1, -3, 6), false},
        {delta(0, 0, 0, -5), true},
        {delta(0, 1, 0, 0), true},
        {delta(0, 0, 1, 0), true},
    };
    for (const auto& c : cases) {
        const auto result = gate({drive()}, {{"disk0", c.delta}});
        EXPECT_EQ(result.status, c.degraded ? FleetHealthGateStatus::critical : FleetHealthGateStatus::healthy);
        EXPECT_EQ(result.findings.size(), c.degraded ? 1u : 0u);
    }
    EXPECT_EQ(gate({drive()}, {{"disk0", delta(3, 2, 7, 0)}}).findings,
              std::vector<std::string>{
                  "CRITICAL [disk0] APPLE SSD AP1024Z Media: active degradation since baseline (+3 bad / +7 kernel err)"});
    // Deltas are found by the drive's id only.
    EXPECT_EQ(gate({drive()}, {{"disk9", delta(3, 0, 0, 0)}}).status, FleetHealthGateStatus::healthy);
}

TEST(HealthGateTests, PanicsAloneWarnAndNeverLowerACriticalStatus) {
    const auto warned = gate({drive()}, {}, {panic(Severity::warning), panic(Severity::warning)});
    EXPECT_EQ(warned.status, FleetHealthGateStatus::warning);
    EXPECT_EQ(warned.findings,
              std::vector<std::string>{"WARNING [kernel]: 2 storage crash warning(s) in the crash records (30d)"});
    EXPECT_EQ(warned.summaryEN, "WARNING — 1 non-fatal storage warning(s) across 1 drive(s).");

    auto failing = drive();
    failing.healthGrade = drevon::DriveHealthGrade::failing;
    const auto critical = gate({failing, drive()}, {}, {panic(Severity::warning)});
    EXPECT_EQ(critical.status, FleetHealthGateStatus::critical);
    EXPECT_EQ(rawValue(critical.status), 2);
    EXPECT_EQ(critical.findings,
              (std::vector<std::string>{
                  "CRITICAL [disk0] APPLE SSD AP1024Z Media: critical S.M.A.R.T. / hardware failure risk",
                  "WARNING [kernel]: 1 storage crash warning(s) in the crash records (30d)"}));
    EXPECT_EQ(critical.summaryEN, "CRITICAL — 2 urgent storage finding(s) detected across 2 drive(s)!");

    EXPECT_EQ(gate({}, {}, {panic(Severity::warning), panic(Severity::critical)}).findings,
              std::vector<std::string>{"CRITICAL [kernel]: 1 storage kernel panic report(s) in the crash records (30d)"});
}

}  // namespace
