// What an audit's grade covers: a source that could not be read is named beside the grade, never taken as clean.

#include <fmt/format.h>
#include <fmt/ranges.h>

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

}  // namespace drevon
