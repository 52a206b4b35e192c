// The health gate: a status that only rises, with one English finding per reason.

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"

namespace drevon {
namespace {

class GateTally {
public:
    void raise(FleetHealthGateStatus status, std::string finding) {
        if (rawValue(status) > rawValue(status_)) status_ = status;
        findings_.push_back(std::move(finding));
    }

    // A status reached without a finding of its own.
    void raiseTo(FleetHealthGateStatus status) {
        if (rawValue(status) > rawValue(status_)) status_ = status;
    }

    // A finding that changes nothing about the status.
    void note(std::string finding) { findings_.push_back(std::move(finding)); }

    FleetHealthGateStatus status() const { return status_; }
    std::vector<std::string>& findings() { return findings_; }

private:
    FleetHealthGateStatus status_ = FleetHealthGateStatus::healthy;
    std::vector<std::string> findings_;
};

void judgeDrive(GateTally& tally, const DriveDiagnosticReport& drive,
                const std::map<std::string, DriveBaselineDelta>& baselineDeltas, bool strict) {
    const auto& id = drive.id;
    const auto name = drive.displayName();
    if (drive.hasCriticalRisk()) {
        tally.raise(FleetHealthGateStatus::critical,
                    fmt::format("CRITICAL [{}] {}: critical S.M.A.R.T. / hardware failure risk", id, name));
    }
    if (const auto delta = baselineDeltas.find(id); delta != baselineDeltas.end() &&
                                                    delta->second.hasActiveDegradation()) {
        tally.raise(FleetHealthGateStatus::critical,
                    fmt::format("CRITICAL [{}] {}: active degradation since baseline (+{} bad / +{} kernel err)", id,
                                name, delta->second.newBadSectors, delta->second.newKernelErrors));
    }
    for (const auto& alert : drive.earlyFailureWarnings) {
        if (alert.severity == SmartAttributeSeverity::warning) {
            tally.raise(FleetHealthGateStatus::warning, fmt::format("WARNING [{}] {}: {}", id, name, alert.titleEN));
        }
    }
    if (!strict) return;
    for (const auto& alert : drive.earlyFailureWarnings) {
        if (alert.severity == SmartAttributeSeverity::advisory) {
            tally.raise(FleetHealthGateStatus::warning, fmt::format("ADVISORY [{}] {}: {}", id, name, alert.titleEN));
        }
    }
}

// A drive's failed requests in the kernel log are that drive's finding, as its counters would be: what was read
// of it says so, whether or not the drive keeps counters of its own.
void judgeLoggedErrors(GateTally& tally, const DriveDiagnosticReport& drive, const KernelLogScan& kernelLog) {
    const auto count = kernelLog.ofDrive(drive.id);
    if (count.critical > 0) {
        tally.raise(FleetHealthGateStatus::critical,
                    fmt::format("CRITICAL [{}] {}: {} read/write error(s) of the medium logged by the kernel in the "
                                "last {}h",
                                drive.id, drive.displayName(), count.critical, kernelLog.windowHours));
    } else if (count.events > 0) {
        tally.raise(FleetHealthGateStatus::warning,
                    fmt::format("WARNING [{}] {}: {} storage I/O error(s) logged by the kernel in the last {}h",
                                drive.id, drive.displayName(), count.events, kernelLog.windowHours));
    }
}

void judgePanics(GateTally& tally, const std::vector<StoragePanicEvent>& panics) {
    const auto critical = std::count_if(panics.begin(), panics.end(), [](const auto& panic) {
        return panic.severity == SmartAttributeSeverity::critical;
    });
    if (critical > 0) {
        tally.raise(FleetHealthGateStatus::critical,
                    fmt::format("CRITICAL [kernel]: {} storage kernel panic report(s) in the crash records (30d)",
                                critical));
    } else if (!panics.empty()) {
        tally.raise(FleetHealthGateStatus::warning,
                    fmt::format("WARNING [kernel]: {} storage crash warning(s) in the crash records (30d)",
                                panics.size()));
    }
}

// What of a drive was not read: its own counters, its driver's error counters; empty when both were.
std::string unreadOfDrive(const DriveDiagnosticReport& drive) {
    if (!drive.hasDriveCounters() && !drive.hasKernelErrorCounters()) {
        return "S.M.A.R.T. and kernel error counters of " + drive.id;
    }
    if (!drive.hasDriveCounters()) return "S.M.A.R.T. of " + drive.id;
    if (!drive.hasKernelErrorCounters()) return "kernel error counters of " + drive.id;
    return {};
}

}  // namespace

SystemStorageAuditEngine::HealthGateResult SystemStorageAuditEngine::evaluateHealthGate(
    const std::vector<DriveDiagnosticReport>& drives, const std::map<std::string, DriveBaselineDelta>& baselineDeltas,
    const std::vector<StoragePanicEvent>& storagePanics, const KernelLogScan& kernelLog, bool strict,
    const std::vector<std::filesystem::path>& unreadPanicFolders) {
    GateTally tally;
    for (const auto& drive : drives) {
        judgeDrive(tally, drive, baselineDeltas, strict);
        judgeLoggedErrors(tally, drive, kernelLog);
    }
    judgePanics(tally, storagePanics);
    const auto findingCount = tally.findings().size();
    // Kernel log events of a drive it judged are that drive's findings; it says how many of the drives' it counted
    // in all (of drives gone or named by no disk too). Every source that was
    // not read (a drive's counters, the kernel log, crash-record folders) is named, so an OK never stands for
    // it; a strict gate takes any of them as a warning. An unread kernel log leads the headline.
    std::vector<std::string> unread;
    for (const auto& drive : drives) {
        const auto what = unreadOfDrive(drive);
        if (what.empty()) continue;
        tally.note(fmt::format("NOT CHECKED [{}] {}: {} not read", drive.id, drive.displayName(), what));
        unread.push_back(what);
    }
    if (!kernelLog.wasRead) tally.note(fmt::format("NOT CHECKED [kernel log]: {}", kernelLogNotReadAdvice()));
    if (const auto driveErrors = kernelLog.total(KernelEventSource::drive);
        kernelLog.wasRead && driveErrors.events > 0) {
        tally.note(fmt::format("NOTED [kernel log]: {} storage I/O error(s) of drives in the last {}h, {} critical",
                               driveErrors.events, kernelLog.windowHours, driveErrors.critical));
    }
    if (!unreadPanicFolders.empty()) {
        tally.note("NOT CHECKED [panic reports]: " +
                   StoragePanicForensicsScanner::foldersNotReadEN(unreadPanicFolders));
        unread.emplace_back("crash records");
    }
    const bool somethingUnread = !unread.empty() || !kernelLog.wasRead;
    if (strict && somethingUnread) tally.raiseTo(FleetHealthGateStatus::warning);

    const auto driveCount = drives.size();
    const auto notChecked = unread.empty() ? std::string() : fmt::format("; NOT CHECKED: {}", fmt::join(unread, ", "));
    std::string verdict;
    switch (tally.status()) {
        case FleetHealthGateStatus::healthy:
            verdict = somethingUnread
                          ? fmt::format("No finding in what was read across {} drive(s){}.", driveCount, notChecked)
                          : fmt::format("All {} drive(s) healthy, 0 active degradations, 0 storage panics.",
                                        driveCount);
            break;
        case FleetHealthGateStatus::warning:
            // Under a strict gate only what was not read may have raised it.
            verdict = findingCount == 0
                          ? fmt::format("No finding in what was read across {} drive(s){}.", driveCount, notChecked)
                          : fmt::format("{} non-fatal storage warning(s) across {} drive(s).", findingCount,
                                        driveCount);
            break;
        case FleetHealthGateStatus::critical:
            verdict = fmt::format("{} urgent storage finding(s) detected across {} drive(s)!", findingCount,
                                  driveCount);
            break;
    }
    // A verdict that did not see the kernel log says so before anything else it says.
    const auto summary = fmt::format("{} — {}{}", label(tally.status()),
                                     kernelLog.wasRead ? "" : "Kernel log not read — ", verdict);
    return {tally.status(), std::move(summary), std::move(tally.findings())};
}

}  // namespace drevon
