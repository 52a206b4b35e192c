/*
 * Adds to a drive report what the kernel log holds on that drive: the counts, an early warning and
 * a ceiling on the health score. The list form applies the single form to each report in place. A
 * report that already carries logged errors comes back unchanged, so a second pass adds no second
 * warning.
 */
#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"

#include <algorithm>
#include <utility>

#include "DrevonCore/Engine/ExternalScoringTexts.hpp"
#include "DrevonCore/Engine/ScoringMath.hpp"

namespace drevon {

DriveDiagnosticReport withLoggedKernelErrors(DriveDiagnosticReport report, const KernelLogScan& kernelLog) {
    if (!kernelLog.wasRead || report.loggedKernelErrors) return report;
    const auto count = kernelLog.ofDrive(report.id);
    report.loggedKernelErrors = DriveKernelLogErrors{kernelLog.windowHours, count};
    // When the driver's own counters hold errors, the log counts are stored but add neither a
    // warning nor a ceiling.
    const bool countersCounted = report.kernelTelemetry && report.kernelTelemetry->totalErrors() > 0;
    if (count.events <= 0 || countersCounted) return report;
    const auto hours = fmt::arg("hours", kernelLog.windowHours);
    const auto events = fmt::arg("events", count.events);
    auto& alerts = report.earlyFailureWarnings;
    std::int64_t ceiling = 85;
    if (count.critical > 0) {
        ceiling = 75 - scoring::cappedPenalty(scoring::positiveCount(count.critical), 10, 0, 60);
        alerts.insert(alerts.begin(), makeAlert(externaltexts::kernelLogMediumErrors, report.id,
                                                SmartAttributeSeverity::critical, true,
                                                fmt::arg("n", count.critical), hours, events));
    } else {
        alerts.push_back(makeAlert(externaltexts::kernelLogRequestErrors, report.id, SmartAttributeSeverity::warning,
                                   false, fmt::arg("n", count.events), hours));
    }
    if (report.healthScore) {
        // The ceiling only lowers: under 85, a score of 92 becomes 85 and 60 stays. The grade is
        // derived again to match.
        report.healthScore = std::min(*report.healthScore, ceiling);
        report.healthGrade = driveHealthGradeFrom(report.healthScore);
    }
    return report;
}

std::vector<DriveDiagnosticReport> withLoggedKernelErrors(std::vector<DriveDiagnosticReport> reports,
                                                          const KernelLogScan& kernelLog) {
    for (auto& report : reports) report = withLoggedKernelErrors(std::move(report), kernelLog);
    return reports;
}

}  // namespace drevon
