// Which drive the studio shows, what follows it when it changes, the fleet's summaries and the baseline reset.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/DriveAlertSignatures.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/ViewModels/WhatIfDailyWrite.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"

namespace drevon::app {

// Setting the ID already held changes nothing, which keeps the live series and an unsaved draft
// note from being reset. On a real change the ID is stored first, because every step of
// applySelectionChange finds its drive through selectedDrive(). Listeners to selectionChanged run
// before those steps, so they may still see the previous drive's draft note and benchmark volume.
void RedidIvuzuvViewModel::setSelectedDriveID(std::optional<std::string> driveID) {
    if (driveID == selectedDriveID_) return;
    selectedDriveID_ = std::move(driveID);
    emit selectionChanged();
    applySelectionChange();
}

void RedidIvuzuvViewModel::applySelectionChange() {
    // Live sampling goes on, now of the new drive, in a new series.
    services_.liveIOMonitor->reset();
    // Samples and monitor state belong to one drive. The new series number goes up together with
    // the cleared samples, before liveIOChanged, so a listener sees both at once.
    ++liveIOSeries_;
    liveIOSamples_.clear();
    emit liveIOChanged();
    syncDefaultWhatIfDailyWrite();
    syncSelectedBenchmarkVolume();
    syncDraftNoteForSelectedDrive();
    updateRecommendedSurfaceModeForSelectedDrive();
}

// Falls back to the first drive when no ID is set or when the selected one is no longer listed, so
// null means only that there are no drives. The pointer leads into driveReports_ and must not be
// kept past a change to that list.
const DriveDiagnosticReport* RedidIvuzuvViewModel::selectedDrive() const {
    if (driveReports_.empty()) return nullptr;
    if (selectedDriveID_) {
        const auto found = std::ranges::find(driveReports_, *selectedDriveID_, &DriveDiagnosticReport::id);
        if (found != driveReports_.end()) return &*found;
    }
    return &driveReports_.front();
}

// Counts alerts, not drives: two critical warnings on one drive and one on another give 3.
std::int64_t RedidIvuzuvViewModel::totalCriticalAlertCount() const {
    std::int64_t count = 0;
    for (const auto& report : driveReports_) {
        count += std::ranges::count(report.earlyFailureWarnings, SmartAttributeSeverity::critical,
                                    &FailurePredictionAlert::severity);
    }
    return count;
}

// Drives without a measured score are skipped instead of counting as zero. Scores of 90, none and
// 72 give 72, and nullopt comes back only when no drive has a score.
std::optional<std::int64_t> RedidIvuzuvViewModel::lowestHealthScore() const {
    std::optional<std::int64_t> lowest;
    for (const auto& report : driveReports_) {
        const auto score = report.measuredHealthScore();
        if (score && (!lowest || *score < *lowest)) lowest = score;
    }
    return lowest;
}

// Skips drives that report no temperature, so nullopt means that nothing was measured, which
// differs from a reading of 0.
std::optional<std::int64_t> RedidIvuzuvViewModel::peakTemperatureCelsius() const {
    std::optional<std::int64_t> peak;
    for (const auto& report : driveReports_) {
        if (report.temperatureCelsius && (!peak || *report.temperatureCelsius > *peak)) {
            peak = report.temperatureCelsius;
        }
    }
    return peak;
}

void RedidIvuzuvViewModel::syncDefaultWhatIfDailyWrite() {
    const auto* drive = selectedDrive();
    if (!drive) return;
    // An estimate that yields no value leaves the current figure as it is, even if it came from
    // the drive selected before.
    if (const auto value = whatIfDailyWriteFromEstimate(drive->estimatedDailyWriteGB)) setWhatIfDailyWriteGB(*value);
}

// Gives the selected drive's mounted volumes, or those of all drives when it has none. A caller
// therefore cannot assume that a returned volume lies on the selected drive.
std::vector<ferrow::DiskVolumeInfo> RedidIvuzuvViewModel::mountedVolumesForSelectedDrive() const {
    std::vector<ferrow::DiskVolumeInfo> mounted;
    const auto addMounted = [&](const DriveDiagnosticReport& report) {
        std::ranges::copy_if(report.physicalDisk.volumes, std::back_inserter(mounted), &ferrow::DiskVolumeInfo::isMounted);
    };
    if (const auto* drive = selectedDrive()) addMounted(*drive);
    if (mounted.empty()) std::ranges::for_each(driveReports_, addMounted);
    return mounted;
}

void RedidIvuzuvViewModel::syncSelectedBenchmarkVolume() {
    const auto candidates = mountedVolumesForSelectedDrive();
    // A choice that is still among the candidates stays, so a volume the user picked is not
    // replaced by the default, even if it is read-only.
    if (std::ranges::find(candidates, selectedBenchmarkVolumeID_, &ferrow::DiskVolumeInfo::id) != candidates.end()) {
        return;
    }
    // Prefers the first writable volume and takes the first read-only one only when there is no
    // other. Candidates A (read-only) and B (writable) give B.
    const auto writable = std::ranges::find(candidates, false, &ferrow::DiskVolumeInfo::isReadOnly);
    const auto chosen = writable != candidates.end() ? writable : candidates.begin();
    setSelectedBenchmarkVolumeID(chosen != candidates.end() ? chosen->id : "");
}

// Notes are filed under the stable drive key, not the report's id. Saving and clearing must use
// the same key, or a note would not be found again.
std::optional<DriveUserNote> RedidIvuzuvViewModel::userNote(const DriveDiagnosticReport& report) const {
    const auto found = driveNotes_.find(DriveBaselineSnapshot::stableDriveKey(report));
    return found == driveNotes_.end() ? std::nullopt : std::optional(found->second);
}

// A drive without a note blanks the draft, so the text of the drive selected before cannot be
// saved under the new one.
void RedidIvuzuvViewModel::syncDraftNoteForSelectedDrive() {
    const auto* drive = selectedDrive();
    const auto note = drive ? userNote(*drive) : std::nullopt;
    if (note) {
        setDraftNote(note->customLabel, note->physicalLocation, note->notes);
    } else {
        setDraftNote("", "", "");
    }
}

void RedidIvuzuvViewModel::resetBaselineForSelectedDrive() {
    const auto* drive = selectedDrive();
    if (!drive) return;
    // A copy, because drive points into driveReports_ and the report is still used after
    // drivesChanged has been emitted.
    const auto report = *drive;
    const auto name = report.displayName();
    auto reset = services_.baselineStore->resetBaseline(report, scheduler_.wallNow());
    // Leaves before any member is touched, so after a failed write the shown deltas and the
    // notified alerts still match the old baseline.
    if (reset.writeError) {
        showToast(text(fmt::format("Baseline for {} could not be saved: {}", name, *reset.writeError),
                       fmt::format("{} için referans nokta kaydedilemedi: {}", name, *reset.writeError)),
                  true);
        return;
    }
    baselineDeltas_[report.id] = std::move(reset.value);
    emit drivesChanged();
    // The drive's next degradation is news again; its critical states stay notified.
    const auto prefix = degradationSignaturePrefix(report.id);
    // Removes only signatures that begin with this drive's degradation prefix; those of other
    // drives and other kinds stay, so they are not announced a second time.
    std::erase_if(notifiedAlertSignatures_, [&](const std::string& signature) { return signature.starts_with(prefix); });
    // Only the counters the drive reports can alert; the toast promises no others.
    const bool sectors = report.hasSectorCount();
    const bool kernelErrors = report.hasKernelErrorCounters();
    // The starting texts cover a drive that reports neither counter. The branches below replace
    // both languages together, so a changed promise has to be changed in each.
    std::string_view watchedEN = "It reports no bad-sector or kernel error counts, so only a fall in health can alert.";
    std::string_view watchedTR = "Disk bozuk sektör ya da çekirdek hata sayısı bildirmiyor; yalnızca sağlıktaki bir "
                                 "düşüş uyarı verebilir.";
    if (sectors && kernelErrors) {
        watchedEN = "Future bad sectors or kernel errors will alert immediately.";
        watchedTR = "Bundan sonraki yeni bozuk sektör veya çekirdek hataları anında uyarılacak.";
    } else if (sectors) {
        watchedEN = "Future bad sectors will alert immediately; it reports no kernel error counts.";
        watchedTR = "Bundan sonraki yeni bozuk sektörler anında uyarılacak; disk çekirdek hata sayısı bildirmiyor.";
    } else if (kernelErrors) {
        watchedEN = "Future kernel errors will alert immediately; it reports no bad-sector counts.";
        watchedTR = "Bundan sonraki yeni çekirdek hataları anında uyarılacak; disk bozuk sektör sayısı bildirmiyor.";
    }
    showToast(text(fmt::format("Baseline reset for {}. {}", name, watchedEN),
                   fmt::format("{} için referans nokta sıfırlandı. {}", name, watchedTR)),
              false);
}

}  // namespace drevon::app
