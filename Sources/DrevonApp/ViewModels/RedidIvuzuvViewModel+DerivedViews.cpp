// What the tabs derive from the selected drive and the rest of the state, computed on each read, and the clearing of
// a drive's note.
#include <algorithm>

#include "DrevonApp/ViewModels/DriveEvidence.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/DriveFaultIsolationEngine.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "HostPlatform/Paths.hpp"

namespace drevon::app {
namespace {

// The drive's failed requests in the last kernel-log scan that read the log; none before one.
std::optional<DriveFaultIsolationEngine::DriveKernelLogErrors> kernelLogErrorsOf(
    const StorageForensicsState& forensics, const DriveDiagnosticReport& drive) {
    // The answer rests on the last scan that read the log, not on the last one started, so a scan
    // that could not read it leaves earlier findings in use.
    if (!forensics.lastReadKernelLog) return std::nullopt;
    return DriveFaultIsolationEngine::kernelLogErrorsOf(*forensics.lastReadKernelLog, drive.id);
}

}  // namespace

// Deltas are kept by drive id. No selection and a drive without a delta both give an empty answer,
// so a caller cannot tell the two apart.
std::optional<DriveBaselineDelta> RedidIvuzuvViewModel::selectedDriveBaselineDelta() const {
    const auto* drive = selectedDrive();
    if (!drive) return std::nullopt;
    const auto found = baselineDeltas_.find(drive->id);
    // The found delta is copied out, so the caller's value does not change when the map does.
    return found == baselineDeltas_.end() ? std::nullopt : std::optional(found->second);
}

// The history is searched with two keys of the selected drive, its stable key and its current id,
// over the records of every drive.
std::optional<SurfaceScanDiff> RedidIvuzuvViewModel::selectedDriveSurfaceDiff() const {
    const auto* drive = selectedDrive();
    if (!drive) return std::nullopt;
    return SurfaceScanHistoryStore::computeLatestDiff(DriveBaselineSnapshot::stableDriveKey(*drive), drive->id,
                                                      surfaceScanRecords_);
}

// Follows the scan on show rather than the selection: the keys were stored with that scan, so
// choosing another drive does not change this diff.
std::optional<SurfaceScanDiff> RedidIvuzuvViewModel::shownSurfaceScanDiff() const {
    if (!surfaceSummary_ || !shownSurfaceHistoryKeys_) return std::nullopt;
    return SurfaceScanHistoryStore::computeLatestDiff(shownSurfaceHistoryKeys_->driveKey,
                                                      shownSurfaceHistoryKeys_->diskID, surfaceScanRecords_);
}

std::optional<DriveFaultIsolationReport> RedidIvuzuvViewModel::selectedDriveFaultIsolation() const {
    const auto* drive = selectedDrive();
    if (!drive) return std::nullopt;
    // Gathers every kind of evidence for one drive. Consistency and verify results are matched
    // against all drive reports, because a bench result may belong to another drive than the
    // selected one.
    return DriveFaultIsolationEngine::analyze(
        RescueToolsFound::withPelorinAnswer(pelorinTakesLinks_), *drive, selectedDriveBaselineDelta(),
        DriveEvidence::latestSurfaceRecord(*drive, surfaceScanRecords_),
        DriveEvidence::consistencyResultOf(*drive, driveReports_, bench_.consistencyResult, host::paths::home()),
        DriveEvidence::latestVerifyReport(*drive, driveReports_, bench_.verifyReports),
        kernelLogErrorsOf(forensics_, *drive));
}

std::optional<SurfaceBlockSample> RedidIvuzuvViewModel::inspectedSurfaceSample() const {
    if (!surfaceSummary_ || !selectedSurfaceCellIndex_) return std::nullopt;
    const auto& samples = surfaceSummary_->cellSamples;
    const auto index = *selectedSurfaceCellIndex_;
    // The stored index may be older than the samples. With 100 samples 99 is the last one
    // accepted; 100 and -1 give nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= samples.size()) return std::nullopt;
    return samples[static_cast<std::size_t>(index)];
}

bool RedidIvuzuvViewModel::hasActiveIntegrityTabWork() const {
    return bench_.isAnyTestRunning() || forensics_.isScanningKernelLogs || forensics_.isScanningPanics;
}

// Works for a drive that is not selected. The three empty arguments are the surface record, the
// consistency result and the verify report, so the same drive can be judged differently here than
// by selectedDriveFaultIsolation.
DriveFaultIsolationReport RedidIvuzuvViewModel::quickTriageSummary(const DriveDiagnosticReport& report) const {
    const auto found = baselineDeltas_.find(report.id);
    return DriveFaultIsolationEngine::analyze(
        RescueToolsFound::withPelorinAnswer(pelorinTakesLinks_), report,
        found == baselineDeltas_.end() ? std::nullopt : std::optional(found->second), std::nullopt, std::nullopt,
        std::nullopt, kernelLogErrorsOf(forensics_, report));
}

std::optional<ferrow::DiskVolumeInfo> RedidIvuzuvViewModel::activeBenchmarkVolume() const {
    // A local list: the iterators below point into it, and the chosen volume is copied out before
    // it goes.
    const auto volumes = mountedVolumesForSelectedDrive();
    auto found = std::ranges::find(volumes, selectedBenchmarkVolumeID_, &ferrow::DiskVolumeInfo::id);
    // Falls back in order: the volume chosen by id, the first writable one, then the first of all.
    // With a read-only A and a writable B and no valid choice, B is taken.
    if (found == volumes.end()) found = std::ranges::find(volumes, false, &ferrow::DiskVolumeInfo::isReadOnly);
    if (found == volumes.end()) found = volumes.begin();
    return found == volumes.end() ? std::nullopt : std::optional(*found);
}

std::optional<EnduranceForecast> RedidIvuzuvViewModel::selectedDriveEnduranceForecast() const {
    const auto* drive = selectedDrive();
    // Tests whether the values are present, not what they are: a wear of 0 percent still gets a
    // forecast.
    if (!drive || !drive->wearPercent || !drive->totalBytesWritten) return std::nullopt;
    return EnduranceForecast::compute(*drive->wearPercent, *drive->totalBytesWritten, drive->physicalDisk.sizeBytes,
                                      whatIfDailyWriteGB_);
}

std::optional<HealthTrendDelta> RedidIvuzuvViewModel::selectedDriveTrendDelta() const {
    const auto* drive = selectedDrive();
    // With no drive selected, the trend is taken over the snapshots of all drives together.
    if (!drive) return HealthHistoryStore::computeTrendDelta(historySnapshots_);
    std::vector<HealthHistorySnapshot> own;
    // copy_if keeps the order of the history, so the drive's points stay in the sequence they were
    // recorded in the list.
    std::ranges::copy_if(historySnapshots_, std::back_inserter(own),
                         [&](const HealthHistorySnapshot& snapshot) { return snapshot.diskID == drive->id; });
    // A drive without points of its own has no trend; another drive's change is never shown as its own.
    return HealthHistoryStore::computeTrendDelta(own);
}

std::vector<SmartAttributeItem> RedidIvuzuvViewModel::filteredAttributes() const {
    const auto* drive = selectedDrive();
    if (!drive) return {};
    return DriveEvidence::filteredAttributes(*drive, attributeSearchQuery_, showOnlyWarningAttributes_);
}

void RedidIvuzuvViewModel::setAttributeSearchQuery(std::string query) {
    // Only the filter is stored; filteredAttributes applies it on the next read, which the signal
    // prompts.
    attributeSearchQuery_ = std::move(query);
    emit attributeFilterChanged();
}

void RedidIvuzuvViewModel::setShowOnlyWarningAttributes(bool warningsOnly) {
    showOnlyWarningAttributes_ = warningsOnly;
    emit attributeFilterChanged();
}

}  // namespace drevon::app
