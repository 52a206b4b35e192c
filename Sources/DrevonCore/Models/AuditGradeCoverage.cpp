// What an audit's grade covers: a source that could not be read is named beside the grade, never taken as clean.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"

namespace drevon {
namespace {

constexpr std::string_view kDriveCountersPrefix = "driveCounters:";

// The drives whose health rests on an estimate: their own counters were not read.
std::vector<std::string> drivesWithoutCounters(const std::vector<DriveDiagnosticReport>& drives) {
    std::vector<std::string> ids;
    for (const auto& drive : drives) {
        if (!drive.hasDriveCounters()) ids.push_back(drive.id);
    }
    return ids;
}

}  // namespace

std::vector<std::string> SystemStorageAuditReport::gradeNotCovering() const {
    std::vector<std::string> gaps;
    if (kernelLogNotReadReason) gaps.emplace_back("kernelLog");
    if (panicReportsNotReadReason) gaps.emplace_back("panicReports");
    for (const auto& id : drivesWithoutCounters(drives)) gaps.push_back(std::string(kDriveCountersPrefix) + id);
    return gaps;
}

std::string SystemStorageAuditReport::gradeNotCoveringText(bool turkish) const {
    std::vector<std::string> parts;
    if (kernelLogNotReadReason) parts.emplace_back(turkish ? "çekirdek günlüğü (okunamadı)" : "the kernel log (not read)");
    if (panicReportsNotReadReason) {
        parts.emplace_back(turkish ? "panic raporları (okunamadı)" : "panic reports (not read)");
    }
    const auto unreadDrives = drivesWithoutCounters(drives);
    if (!unreadDrives.empty()) {
        const auto ids = fmt::format("{}", fmt::join(unreadDrives, ", "));
        parts.push_back(turkish ? ids + " S.M.A.R.T. sayaçları (okunamadı)"
                                : "S.M.A.R.T. counters of " + ids + " (not read)");
    }
    if (parts.empty()) return {};
    return fmt::format("{}: {}", turkish ? "Kapsamadığı" : "Not covering", fmt::join(parts, "; "));
}

bool SystemStorageAuditReport::gradeRestsOnNothingRead() const {
    const bool anyDriveRead = std::any_of(drives.begin(), drives.end(), [](const DriveDiagnosticReport& drive) {
        return drive.hasDriveCounters() || drive.hasKernelErrorCounters();
    });
    // Panics found were read, even where other folders were not.
    const bool panicsRead = !panicReportsNotReadReason || !storagePanicEvents.empty();
    return !anyDriveRead && kernelLogNotReadReason && !panicsRead;
}

std::string SystemStorageAuditReport::gradeText(bool turkish) const {
    if (gradeRestsOnNothingRead()) return turkish ? "notlanmadı (hiçbir şey okunamadı)" : "not graded (nothing read)";
    return fmt::format("{} ({}/100)", rawValue(letterGrade), overallScore);
}

}  // namespace drevon
