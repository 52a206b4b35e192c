// The bookkeeping of running surface scans and the merge of a scan's verdict into its drive's report.
#include <algorithm>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"

namespace drevon::app {

const SurfaceScanJobs::Job& RedidIvuzuvViewModel::beginSurfaceScan(std::string targetPath) {
    auto driveID = owningDriveID(targetPath, driveReports_);
    const auto& job = surfaceScans_.begin(std::move(targetPath), std::move(driveID));
    emit surfaceScansChanged();
    return job;
}

bool RedidIvuzuvViewModel::finishSurfaceScan(std::uint64_t jobID) {
    const bool wanted = surfaceScans_.finish(jobID);
    emit surfaceScansChanged();
    return wanted;
}

void RedidIvuzuvViewModel::cancelSurfaceScan() { surfaceScans_.cancelAll(); }

void RedidIvuzuvViewModel::mergeSurfaceVerdict(const std::string& driveID, const SurfaceScanSummary& summary) {
    const auto inspected = std::ranges::find(inspectedReports_, driveID, &DriveDiagnosticReport::id);
    const auto shown = std::ranges::find(driveReports_, driveID, &DriveDiagnosticReport::id);
    if (inspected == inspectedReports_.end() || shown == driveReports_.end()) return;
    // Always onto the report as inspected: a second scan replaces the first one's verdict instead of adding to it.
    *shown = SmartDiagnosticsEngine::applySurfaceScanVerdict(*inspected, summary);
    emit drivesChanged();
}

}  // namespace drevon::app
