#include "DrevonCLI/DriveInspection.hpp"

#include <algorithm>

#include "DrevonCLI/CommandArguments.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"

namespace drevon::cli {

SmartMonitorSettings inspectionSettings() { return SmartMonitorSettings(55, 68, 80, false, 15, false, false, true); }

std::vector<DriveDiagnosticReport> inspectDrives(const std::optional<std::string>& target) {
    auto reports = SmartDiagnosticsEngine().inspectAllDrives(inspectionSettings());
    if (target) {
        const auto identifier = normalizedDiskIdentifier(*target);
        std::erase_if(reports, [&](const DriveDiagnosticReport& report) { return report.id != identifier; });
    }
    return reports;
}

}  // namespace drevon::cli
