/*
 * Turns a drive report or a baseline delta into a string that stays equal while the state it
 * stands for does.
 */
#include "DrevonApp/ViewModels/DriveAlertSignatures.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace drevon::app {

std::string criticalAlertSignature(const DriveDiagnosticReport& report) {
    std::vector<std::string> ids;
    for (const auto& warning : report.earlyFailureWarnings) {
        if (warning.severity == SmartAttributeSeverity::critical) ids.push_back(warning.id);
    }
    // Sorted so that report order doesn't count: warnings b, a and a, b of disk1 both give
    // "crit-disk1-a,b".
    std::ranges::sort(ids);
    return fmt::format("crit-{}-{}", report.id, fmt::join(ids, ","));
}

std::string degradationAlertSignature(const std::string& reportID, const DriveBaselineDelta& delta) {
    return fmt::format("{}{}-{}-{}", degradationSignaturePrefix(reportID), delta.newBadSectors, delta.newKernelErrors,
                       delta.healthDelta);
}

std::string degradationSignaturePrefix(const std::string& reportID) { return fmt::format("deg-{}-", reportID); }

}  // namespace drevon::app
