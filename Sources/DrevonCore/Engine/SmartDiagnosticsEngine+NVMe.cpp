// Scoring of the NVMe SMART / Health log: health and performance, the alerts, one attribute row per
// log value, and the advice.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "DrevonCore/Engine/NVMeHealthTexts.hpp"
#include "DrevonCore/Engine/ScoringMath.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"

namespace drevon {
namespace {

using Severity = SmartAttributeSeverity;

// Bands are tested from the top down, so the first match wins and each lower bound belongs to its
// band: 95 is critical, 94 and 80 are warning, 79 and 60 are advisory, 59 is ok. Reordering the
// tests would let a lower band swallow the higher ones. The result only colours the row and the
// alert; the health deduction for wear is taken separately from the percentage itself.
Severity wearSeverity(std::int64_t percentageUsed) {
    if (percentageUsed >= 95) return Severity::critical;
    if (percentageUsed >= 80) return Severity::warning;
    if (percentageUsed >= 60) return Severity::advisory;
    return Severity::ok;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    return fmt::format("{}", fmt::join(parts, separator));
}

// Decimal terabytes, 10^12 bytes each, so 1.5e12 bytes reads "1.50 TB".
std::string terabytesText(double bytes) { return fmt::format("{:.2f} TB", bytes / 1e12); }

// Without sensor readings only the composite value is shown. Otherwise the sensors follow it in
// their stored order, as in "41 °C (Sensörler: 40°C, 45°C)".
std::string temperatureText(const NVMeExtendedTelemetry& nvme) {
    if (nvme.sensorTempsCelsius.empty()) return fmt::format("{} °C", nvme.compositeTempCelsius);
    std::vector<std::string> sensors;
    for (const auto sensor : nvme.sensorTempsCelsius) sensors.push_back(fmt::format("{}°C", sensor));
    return fmt::format("{} °C (Sensörler: {})", nvme.compositeTempCelsius, joined(sensors, ", "));
}

// Carries the verdicts reached while scoring over to logRows, so that a row shows the same
// severity the score was based on. A check that finds nothing leaves its field at ok.
struct LogSeverities {
    Severity wear = Severity::ok;
    Severity spare = Severity::ok;
    Severity media = Severity::ok;
    Severity temperature = Severity::ok;
};

// Builds eleven rows in a fixed order, plus a thermal history row when there is history to show.
// Wear, spare, media and temperature take their severity from the caller; the remaining rows
// decide their own here.
std::vector<SmartAttributeItem> logRows(const NVMeExtendedTelemetry& nvme, const LogSeverities& severities) {
    using namespace nvmetexts;
    const auto p = nvme.percentageUsed;
    const auto s = nvme.availableSparePercent;
    const auto t = nvme.availableSpareThreshold;
    const auto byte = nvme.criticalWarning.rawMask;
    const bool warned = byte != 0;

    std::vector<SmartAttributeItem> rows;
    rows.push_back(withVendorValues(
        makeAttributeRow(warningFlagsRow, byte, warned ? fmt::format("0x{:02X} (ALERT)", byte) : "0x00 (Clean)",
                         warned ? Severity::critical : Severity::ok),
        warned ? 0 : 100, std::nullopt, true));
    // The first vendor value is the life left, so wear of 30 gives 70. The percentage may pass
    // 100, and then the value stays at 0 instead of going negative, while the text still shows the
    // real figure.
    rows.push_back(withVendorValues(
        makeAttributeRow(wearRow, scoring::positiveCount(p), fmt::format("{}%", p), severities.wear),
        p <= 100 ? host::saturatingSubtract<std::int64_t>(100, p) : 0, 100, true));
    rows.push_back(withVendorValues(
        makeAttributeRow(spareRow, scoring::positiveCount(s), fmt::format("{}% (Min {}%)", s, t), severities.spare), s,
        t, true));
    rows.push_back(withVendorValues(
        makeAttributeRow(mediaRow, nvme.mediaErrors, std::to_string(nvme.mediaErrors), severities.media), std::nullopt,
        std::nullopt, true));
    rows.push_back(makeAttributeRow(temperatureRow, scoring::positiveCount(nvme.compositeTempCelsius),
                                    temperatureText(nvme), severities.temperature));
    rows.push_back(makeAttributeRow(writtenRow, scoring::wholeUInt64(nvme.totalBytesWritten),
                                    terabytesText(nvme.totalBytesWritten), Severity::ok));
    rows.push_back(makeAttributeRow(readRow, scoring::wholeUInt64(nvme.totalBytesRead),
                                    terabytesText(nvme.totalBytesRead), Severity::ok));
    rows.push_back(makeAttributeRow(powerOnHoursRow, nvme.powerOnHours,
                                    SmartDiagnosticsEngine::formatPowerOnHours(nvme.powerOnHours), Severity::ok));
    rows.push_back(makeAttributeRow(powerCyclesRow, nvme.powerCycles, std::to_string(nvme.powerCycles), Severity::ok));
    // 99 unsafe shutdowns are still ok, 100 are advisory. This severity stays in the row: it
    // raises no alert and costs no points.
    rows.push_back(makeAttributeRow(unsafeShutdownsRow, nvme.unsafeShutdowns, std::to_string(nvme.unsafeShutdowns),
                                    nvme.unsafeShutdowns > 99 ? Severity::advisory : Severity::ok));
    // Advisory from 51 entries on, and likewise without effect on the scores or alerts.
    rows.push_back(makeAttributeRow(errorLogRow, nvme.errorLogEntries, std::to_string(nvme.errorLogEntries),
                                    nvme.errorLogEntries > 50 ? Severity::advisory : Severity::ok));
    if (nvme.warningTempMinutes != 0 || nvme.criticalTempMinutes != 0 || nvme.thermalMgmtTemp1Count != 0) {
        // The first operand is widened so that the minutes are added in 64 bits. The T1 count
        // appears in the text only: 10 warning minutes, 5 critical minutes and 3 T1 events give a
        // raw value of 15. Any critical minute makes the row a warning, anything else an advisory.
        rows.push_back(makeAttributeRow(thermalHistoryRow, std::uint64_t{nvme.warningTempMinutes} + nvme.criticalTempMinutes,
                                        fmt::format("Warn {}m / Crit {}m / T1 {}×", nvme.warningTempMinutes,
                                                    nvme.criticalTempMinutes, nvme.thermalMgmtTemp1Count),
                                        nvme.criticalTempMinutes != 0 ? Severity::warning : Severity::advisory));
    }
    return rows;
}

}  // namespace

// Starts from the wear, then lets each check lower the scores, set a severity and, where serious
// enough, add an alert. Only after the last check are the scores bounded, the advice chosen and
// the rows built, since all three depend on the final values.
DriveDiagnosticReport SmartDiagnosticsEngine::evaluateNVMeReport(const ferrow::PhysicalDiskInfo& disk,
                                                                 const NVMeExtendedTelemetry& nvme,
                                                                 const std::string& smartStatusRaw,
                                                                 std::optional<bool> trimSupported,
                                                                 const SmartMonitorSettings& settings) {
    using namespace nvmetexts;
    const auto p = nvme.percentageUsed;
    const auto s = nvme.availableSparePercent;
    const auto t = nvme.availableSpareThreshold;
    const auto m = nvme.mediaErrors;
    const auto temp = nvme.compositeTempCelsius;

    // Wear is capped at 100 before it is subtracted, so a drive reporting 120 starts at 0, not at
    // -20.
    std::int64_t health = host::saturatingSubtract<std::int64_t>(100, std::min<std::int64_t>(p, 100));
    std::int64_t performance = 100;
    std::vector<FailurePredictionAlert> alerts;
    LogSeverities severities;

    if (nvme.criticalWarning.hasAnyWarning()) {
        health = host::saturatingSubtract<std::int64_t>(health, 40);
        // Assigned, not subtracted, so this check has to run before those that lower performance
        // further.
        performance = 70;
        alerts.push_back(makeAlert(criticalWarning, disk.id, Severity::critical, true,
                                   fmt::arg("byte", nvme.criticalWarning.rawMask),
                                   fmt::arg("flagsEN", joined(nvme.criticalWarning.activeDescriptionsEN(), "; ")),
                                   fmt::arg("flagsTR", joined(nvme.criticalWarning.activeDescriptionsTR(), "; "))));
    }

    severities.wear = wearSeverity(p);
    // Alerts begin at 90, inside the warning band: 92 alerts as a warning, 95 as critical, and the
    // flag after the severity turns true only from 98.
    if (p >= 90) alerts.push_back(makeAlert(wearHigh, disk.id, severities.wear, p > 97, fmt::arg("p", p)));

    // A full spare is left alone even when the drive's threshold lies within ten points of 100.
    if (s < 100) {
        // Only a spare strictly below the threshold is critical. With a threshold of 10, a spare
        // of 9 costs 30 points and raises an alert, 10 to 20 cost 10 points without an alert, and
        // 21 costs nothing.
        if (s < t) {
            health = host::saturatingSubtract<std::int64_t>(health, 30);
            severities.spare = Severity::critical;
            alerts.push_back(
                makeAlert(spareLow, disk.id, Severity::critical, true, fmt::arg("s", s), fmt::arg("t", t)));
        } else if (s <= host::saturatingAdd<std::int64_t>(t, 10)) {
            health = host::saturatingSubtract<std::int64_t>(health, 10);
            severities.spare = Severity::warning;
        }
    }

    // A single media error is enough for the critical severity, the alert and the 25 performance
    // points; only the health penalty is worked out from the count.
    if (m > 0) {
        health = host::saturatingSubtract(health, scoring::cappedPenalty(m, 12, 0, 45));
        performance -= 25;
        severities.media = Severity::critical;
        alerts.push_back(makeAlert(mediaErrors, disk.id, Severity::critical, true, fmt::arg("m", m)));
    }

    // The critical limit is tested first, so a hot drive is charged once. The warning range lowers
    // performance only, leaving health untouched and raising no alert.
    if (temp >= settings.tempCriticalCelsius) {
        health = host::saturatingSubtract<std::int64_t>(health, 12);
        performance -= 20;
        severities.temperature = Severity::critical;
        alerts.push_back(makeAlert(overheat, disk.id, Severity::critical, false, fmt::arg("temp", temp),
                                   fmt::arg("limit", settings.tempCriticalCelsius)));
    } else if (temp >= settings.tempWarningCelsius) {
        performance -= 8;
        severities.temperature = Severity::warning;
    }

    const auto lifespan = estimateRemainingLifespan(p, nvme.powerOnHours, nvme.totalBytesWritten);
    // Deductions add up past zero: wear of 90 with a controller warning takes 130 points and ends
    // at 0. The bound must come before the threshold comparison and the grade, which both read
    // this value.
    health = std::clamp<std::int64_t>(health, 0, 100);
    // No lower bound is needed, as the worst case is 70 - 25 - 20 = 25.
    performance = std::min<std::int64_t>(performance, 100);

    std::vector<std::string> adviceEN;
    std::vector<std::string> adviceTR;
    // Depends on the alerts, not on the score, so it can appear together with the below-threshold
    // advice. English and Turkish texts are added in pairs throughout, which keeps both lists in
    // step.
    if (alerts.empty()) {
        adviceEN.push_back(fillTemplate(healthyAdviceEN, fmt::arg("s", s)));
        adviceTR.push_back(fillTemplate(healthyAdviceTR, fmt::arg("s", s)));
    }
    // The estimate may be absent, so it is tested before it is read; exactly 150 GB a day gives no
    // advice.
    if (lifespan.dailyWriteGB && *lifespan.dailyWriteGB > 150) {
        adviceEN.push_back(fillTemplate(heavyWritesAdviceEN, fmt::arg("gb", *lifespan.dailyWriteGB)));
        adviceTR.push_back(fillTemplate(heavyWritesAdviceTR, fmt::arg("gb", *lifespan.dailyWriteGB)));
    }
    if (health < settings.healthWarningThreshold) {
        // fmt::arg keeps a reference to its value, so both named arguments rely on health and
        // settings staying alive and unchanged until the texts are filled.
        const auto h = fmt::arg("h", health);
        const auto w = fmt::arg("w", settings.healthWarningThreshold);
        adviceEN.push_back(fillTemplate(belowThresholdAdviceEN, h, w));
        adviceTR.push_back(fillTemplate(belowThresholdAdviceTR, h, w));
    }

    DriveDiagnosticReport report;
    report.id = disk.id;
    report.physicalDisk = disk;
    report.mediumKind = DriveMediumKind::nvmeSSD;
    report.firmwareRevision = nvme.firmwareRevision;
    report.serialNumber = nvme.serialNumber;
    report.trimSupported = trimSupported;
    report.smartSource = SmartTelemetrySource::nativeIOKitNVMe;
    report.smartStatusRaw = smartStatusRaw;
    report.healthScore = health;
    report.performanceScore = performance;
    report.healthGrade = driveHealthGradeFrom(health);
    report.temperatureCelsius = temp;
    report.wearPercent = p;
    report.totalBytesWritten = nvme.totalBytesWritten;
    report.totalBytesRead = nvme.totalBytesRead;
    report.powerOnHours = nvme.powerOnHours;
    report.powerCycles = nvme.powerCycles;
    report.unsafeShutdowns = nvme.unsafeShutdowns;
    report.mediaAndBadSectorCount = m;
    report.estimatedRemainingDays = lifespan.remainingDays;
    report.estimatedDailyWriteGB = lifespan.dailyWriteGB;
    report.nvmeTelemetry = nvme;
    report.attributes = logRows(nvme, severities);
    // The alerts are moved out here, so anything that asks whether there are any has to run
    // earlier, as the advice does.
    report.earlyFailureWarnings = std::move(alerts);
    report.recommendationsEN = std::move(adviceEN);
    report.recommendationsTR = std::move(adviceTR);
    report.sampledAt = std::chrono::system_clock::now();
    return report;
}

}  // namespace drevon
