// The surface-scan workflow: what a scan reads, starting, pausing and stopping it, publishing its progress and
// outcome, the verdict it leaves in its drive's report and its record in the scan history.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/IsolatedText.hpp"
#include "DrevonApp/ViewModels/NewestValue.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/ViewModels/SurfaceScanFailure.hpp"
#include "DrevonApp/ViewModels/SurfaceScanTargets.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/Paths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"

namespace drevon::app {

namespace {

constexpr int gridCellCount = 256;
constexpr std::int64_t volumeFilesSampled = 512;
constexpr std::int64_t volumeFileBytesRead = 2'097'152;

bool isReadableRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

const DriveDiagnosticReport* findReport(const std::vector<DriveDiagnosticReport>& reports,
                                        const std::optional<std::string>& id) {
    if (!id) return nullptr;
    const auto found = std::ranges::find(reports, *id, &DriveDiagnosticReport::id);
    return found == reports.end() ? nullptr : &*found;
}

// The custom path as the scan sees it: trimmed, and a device named the kernel's way under its alias.
std::string customSurfacePath(const std::string& typed) {
    const auto path = host::trimmingWhitespaceAndNewlines(typed);
    if (!path.starts_with("/dev/") || pelorin::PrivilegedRawDeviceAccess::isRawDiskDevicePath(path)) return path;
    try {
        return aliasedSurfacePath(path, host::makeDiskAliases()->table());
    } catch (const std::exception&) {
        return path;  // unknown to the alias table: the raw open judges it as it stands
    }
}

// A scan's map before its first read: every cell untested.
SurfaceScanSummary nothingReadYet(const std::string& displayName, const std::string& path, SurfaceScanMode mode,
                                  const SurfaceScanRange& range) {
    SurfaceScanSummary summary;
    summary.targetDisplayName = displayName;
    summary.targetPath = path;
    summary.mode = mode;
    summary.totalCells = gridCellCount;
    summary.rangeStartPercent = range.startPercent;
    summary.rangeEndPercent = range.endPercent;
    summary.cellTiers.assign(gridCellCount, SurfaceLatencyTier::untested);
    return summary;
}

// Why a scan of the boot disk reads its files instead of the raw device.
struct SwitchNote {
    std::string_view en;
    std::string_view tr;
};
constexpr SwitchNote deepSwitchNote{
    "The boot disk's raw device is protected; automatically switched to Zero-Root Deep Byte-by-Byte File Surface "
    "Scan.",
    "Önyükleme diskinin ham aygıtı korumalı olduğu için otomatik olarak Sıfır-Root Derin Bayt-Bayt Dosya Yüzey "
    "Taramasına geçildi."};
constexpr SwitchNote fileSwitchNote{
    "The boot disk's raw device is protected; automatically switched to Zero-Root Volume File Surface scan.",
    "Önyükleme diskinin ham aygıtı korumalı olduğu için otomatik olarak Sıfır-Root Birim Dosya Yüzeyi taramasına "
    "geçildi."};

}  // namespace

// What one scan was started with, handed to its worker and back.
struct RedidIvuzuvViewModel::SurfaceScanRun {
    std::uint64_t jobID = 0;
    std::string path;
    std::optional<std::string> fallbackPath;
    std::string displayName;
    std::optional<std::string> targetDriveID;
    SurfaceScanMode mode = SurfaceScanMode::volumeFiles;
    SurfaceScanRange range;
    std::set<std::string> bootDiskIDs;
};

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

void RedidIvuzuvViewModel::cancelSurfaceScan() {
    surfaceScans_.cancelAll();
    if (!isSurfacePaused_) return;
    isSurfacePaused_ = false;
    emit surfaceStateChanged();
}

void RedidIvuzuvViewModel::mergeSurfaceVerdict(const std::string& driveID, const SurfaceScanSummary& summary) {
    const auto inspected = std::ranges::find(inspectedReports_, driveID, &DriveDiagnosticReport::id);
    const auto shown = std::ranges::find(driveReports_, driveID, &DriveDiagnosticReport::id);
    if (inspected == inspectedReports_.end() || shown == driveReports_.end()) return;
    // Always onto the report as inspected: a second scan replaces the first one's verdict instead of adding to it.
    // Its advice names the rescue tool of the studio's own answer, so the main thread reads no desktop list here.
    *shown = SmartDiagnosticsEngine::applySurfaceScanVerdict(RescueToolsFound::withPelorinAnswer(pelorinTakesLinks_),
                                                             *inspected, summary);
    emit drivesChanged();
}

void RedidIvuzuvViewModel::setSurfaceScanMode(SurfaceScanMode mode) {
    if (mode == surfaceScanMode_) return;
    surfaceScanMode_ = mode;
    emit surfaceModeChanged();
}

bool RedidIvuzuvViewModel::surfaceTargetIsDevice() const {
    return pelorin::PrivilegedRawDeviceAccess::isRawDiskDevicePath(customSurfacePath(surfaceCustomPath_));
}

void RedidIvuzuvViewModel::setSurfaceRange(double startPercent, double endPercent) {
    surfaceRangeStartPercent_ = startPercent;
    surfaceRangeEndPercent_ = endPercent;
    emit surfaceRangeChanged();
}

void RedidIvuzuvViewModel::setSelectedSurfaceCellIndex(std::optional<std::int64_t> index) {
    selectedSurfaceCellIndex_ = index;
    emit surfaceProgressChanged();
}

void RedidIvuzuvViewModel::updateRecommendedSurfaceModeForSelectedDrive() {
    // A typed target is the user's: the mode they chose for it stays whatever drive is selected or refreshed.
    if (!host::trimmingWhitespaceAndNewlines(surfaceCustomPath_).empty()) {
        surfaceModeFittedDriveID_.reset();  // the mode is the typed target's now, not the drive's
        return;
    }
    // A mode stays until the user changes it or picks another drive: refreshing the drive (after a scan, on a
    // timer) does not take back a mode chosen for it.
    const auto* drive = selectedDrive();
    if (drive == nullptr || drive->id == surfaceModeFittedDriveID_) return;
    surfaceModeFittedDriveID_ = drive->id;
    setSurfaceScanMode(recommendedSurfaceMode(surfaceScanMode_, drive));
}

void RedidIvuzuvViewModel::startDeepSurfaceScan() {
    if (isSurfaceScanning()) return;
    setSurfaceScanMode(deepSurfaceMode(customSurfacePath(surfaceCustomPath_), selectedDrive()));
    startSurfaceScan();
}

void RedidIvuzuvViewModel::pickCustomSurfaceTarget() {
    const auto chosen = services_.desktop->chooseFileOrFolder(text("Select Target", "Hedef Seç"));
    if (!chosen) return;
    setSurfaceCustomPath(chosen->string());
    std::error_code error;
    setSurfaceScanMode(std::filesystem::is_directory(*chosen, error) ? SurfaceScanMode::volumeFiles
                                                                      : SurfaceScanMode::quickZones);
}

void RedidIvuzuvViewModel::toggleSurfacePause() {
    if (!isSurfaceScanning()) return;
    isSurfacePaused_ = !isSurfacePaused_;
    emit surfaceStateChanged();
    surfaceScans_.setPaused(isSurfacePaused_);
}

std::string RedidIvuzuvViewModel::afterModeSwitchNote(std::string outcome) const {
    // A scan that ends soon after it started must not take the reason for its mode off the screen.
    for (const auto* note : {&deepSwitchNote, &fileSwitchNote}) {
        auto shown = text(note->en, note->tr);
        if (toastMessage_ == shown) return shown + " " + outcome;
    }
    return outcome;
}

void RedidIvuzuvViewModel::reportSurfaceFailure(vyra::BilingualText message) {
    showToast(message.in(language_), true);
    surfaceError_ = std::move(message);
    emit surfaceStateChanged();
}

std::optional<std::string> RedidIvuzuvViewModel::surfaceErrorText() const {
    if (!surfaceError_) return std::nullopt;
    return surfaceError_->in(language_);
}

void RedidIvuzuvViewModel::startSurfaceScan() {
    if (isSurfaceScanning()) return;
    if (surfaceError_) {
        surfaceError_.reset();
        emit surfaceStateChanged();
    }
    const auto customPath = customSurfacePath(surfaceCustomPath_);
    const auto bootDiskIDs = bootWholeDiskIDs(driveReports_);
    const auto home = host::paths::home();
    auto target = resolveSurfaceTarget(customPath, surfaceScanMode_, selectedDrive(), bootDiskIDs, home);
    if (target && !customPath.empty()) {
        target->displayName = typedTargetName(host::trimmingWhitespaceAndNewlines(surfaceCustomPath_), customPath);
    }
    if (!target) {
        reportSurfaceFailure({"Select a drive, mounted volume, or disk image first.",
                              "Önce taranacak bir disk, bağlı birim veya disk imajı seçin."});
        return;
    }

    if (target->isRawDevice && target->isBootDisk && !isFileBased(surfaceScanMode_)) {
        const bool deep = isDeepMode(surfaceScanMode_);
        setSurfaceScanMode(deep ? SurfaceScanMode::deepVolumeFiles : SurfaceScanMode::volumeFiles);
        // The boot drive's own volume: a custom device path of the boot disk never sends the scan to the volume
        // of whichever drive happens to be selected.
        const auto* bootDrive =
            target->driveID
                ? selectedDrive()
                : findReport(driveReports_, pelorin::PrivilegedRawDeviceAccess::wholeDiskIdentifier(target->path));
        if (auto volume = bootDrive ? firstVolumeTarget(*bootDrive, home) : std::nullopt) {
            volume->displayName = bootDrive->displayName();
            runSurfaceScanWorker(std::move(*volume), surfaceScanMode_, bootDiskIDs);
            const auto& note = deep ? deepSwitchNote : fileSwitchNote;
            showToast(text(note.en, note.tr), false);
            return;
        }
        if (!target->driveID) {
            const auto quoted = isolatedText(target->path);
            reportSurfaceFailure({fmt::format("The raw device {} of the boot disk is protected, and none of its "
                                              "volumes is mounted to scan in its place.",
                                              quoted),
                                  fmt::format("Önyükleme diskinin ham aygıtı {} korumalı ve yerine taranacak bağlı "
                                              "bir birimi yok.",
                                              quoted)});
            return;
        }
    }

    // A link only fills the field: reading its target raw, which may ask for administrator rights, is the
    // user's own decision.
    if (surfaceTargetHandedOverBy_ && !customPath.empty() && !isFileBased(surfaceScanMode_)) {
        const auto quoted = isolatedText(target->path);
        const bool byLink = surfaceTargetHandedOverBy_ == HandedOverBy::link;
        const auto chosenEN = byLink ? fmt::format("A link chose {} as the scan target.", quoted)
                                     : fmt::format("{} was opened as the scan target.", quoted);
        const auto chosenTR = byLink ? fmt::format("{} tarama hedefi bir bağlantıyla seçildi.", quoted)
                                     : fmt::format("{} tarama hedefi olarak açıldı.", quoted);
        // An image file this account can read asks for no rights and has no drive to keep mounted.
        const bool readableFile = isReadableRegularFile(target->path);
        const auto howEN = readableFile ? " It is read raw, read-only, with your own rights. Scan it?"
                                        : " Reading it raw may ask for administrator rights; its drive stays mounted. "
                                          "Scan it?";
        const auto howTR = readableFile ? " Kendi yetkinizle, salt-okunur ve ham olarak okunur. Taransın mı?"
                                        : " Ham okuma yönetici yetkisi isteyebilir; disk bağlı kalır. Taransın mı?";
        const bool confirmed = services_.confirmation->confirm(
            text(chosenEN + howEN, chosenTR + howTR),
            text("Scan", "Tara"), text("Cancel", "İptal"));
        if (!confirmed) return;
        surfaceTargetHandedOverBy_.reset();  // the user has made the target theirs
        emit surfaceTargetChanged();
    }
    runSurfaceScanWorker(std::move(*target), surfaceScanMode_, bootDiskIDs);
}

void RedidIvuzuvViewModel::runSurfaceScanWorker(SurfaceScanTarget target, SurfaceScanMode mode,
                                                std::set<std::string> bootDiskIDs) {
    selectedSurfaceCellIndex_.reset();
    blockReVerifyResults_.clear();
    emit blockReVerifyChanged();
    const auto job = beginSurfaceScan(target.path);  // a copy: later scans may move the bookkeeping
    latestSurfaceScanID_ = job.id;
    isSurfacePaused_ = false;
    emit surfaceStateChanged();
    surfaceStageText_ = text(fmt::format("Opening {} and preparing read-only block/file map…", target.displayName),
                             fmt::format("{} açılıyor ve salt-okunur blok/dosya tarama haritası hazırlanıyor…",
                                         target.displayName));

    SurfaceScanRun run{
        .jobID = job.id,
        .path = std::move(target.path),
        .fallbackPath = std::move(target.fallbackPath),
        .displayName = std::move(target.displayName),
        .targetDriveID = std::move(target.driveID),
        .mode = mode,
        .range = clampedSurfaceRange(surfaceRangeStartPercent_, surfaceRangeEndPercent_),
        .bootDiskIDs = std::move(bootDiskIDs),
    };
    auto placeholder = nothingReadYet(run.displayName, run.path, mode, run.range);
    placeholder.scannedAt = scheduler_.wallNow();
    surfaceSummary_ = std::move(placeholder);
    shownSurfaceHistoryKeys_ = surfaceHistoryKeys(run.targetDriveID, run.path);
    emit surfaceProgressChanged();

    workers_.start([engine = services_.surfaceScanner, run = std::move(run), job, scheduler = &scheduler_,
                    weak = std::weak_ptr(lifetime_)] {
        // Only the newest snapshot reaches the main thread, so a fast scan does not have the tab redrawn for
        // every snapshot in one turn.
        const auto newest = std::make_shared<NewestValue<SurfaceScanSummary>>();
        const auto onProgress = [&](const SurfaceScanSummary& snapshot) {
            if (!newest->put(snapshot)) return;
            postTo(*scheduler, weak, [jobID = run.jobID, newest](RedidIvuzuvViewModel& viewModel) {
                if (auto latest = newest->take()) viewModel.publishSurfaceProgress(jobID, std::move(*latest));
            });
        };
        std::optional<SurfaceScanSummary> summary;
        std::optional<vyra::BilingualText> failure;
        try {
            summary = scanSurface(*engine, run, job, onProgress);
            // A drive read through a folder (the boot drive's home folder) is still the drive the scan speaks for.
            if (run.targetDriveID) summary->readWholeFolder.reset();
        } catch (...) {
            failure = surfaceScanFailureText(std::current_exception());
        }
        postTo(*scheduler, weak, [run, summary = std::move(summary), failure = std::move(failure)](
                                     RedidIvuzuvViewModel& viewModel) {
            viewModel.finishSurfaceScanRun(run, summary, failure);
        });
    });
}

SurfaceScanSummary RedidIvuzuvViewModel::scanSurface(const SurfaceScanEngine& engine, const SurfaceScanRun& run,
                                                     const SurfaceScanJobs::Job& job,
                                                     const SurfaceScanEngine::ProgressHandler& onProgress) {
    const SurfaceScanEngine::Flag isPaused = [flag = job.pauseFlag] { return flag->get(); };
    const SurfaceScanEngine::Flag shouldCancel = [flag = job.cancelFlag] { return flag->get(); };
    const auto scanAt = [&](const std::string& path) {
        switch (run.mode) {
            case SurfaceScanMode::volumeFiles:
                return engine.scanMountedVolumeFiles(path, run.displayName, volumeFilesSampled, volumeFileBytesRead,
                                                     isPaused, shouldCancel, onProgress);
            case SurfaceScanMode::deepVolumeFiles:
                return engine.scanDeepVolumeFiles(path, run.displayName, gridCellCount, std::nullopt, isPaused,
                                                  shouldCancel, onProgress);
            default:
                // Only the raw scans read a range of the device.
                return engine.scanRawSource(path, run.displayName, run.mode, gridCellCount, run.range.startPercent,
                                            run.range.endPercent, run.bootDiskIDs, isPaused, shouldCancel, onProgress);
        }
    };
    // A home folder with too little in it (a new account's) says nothing about its drive: the volume is read.
    // The look at its size obeys a pause and a stop as the scan does; stopped there, nothing was read.
    if (run.fallbackPath) {
        const bool enough = engine.holdsFilesToRead(
            run.path, static_cast<std::uint64_t>(volumeFilesSampled * volumeFileBytesRead), isPaused, shouldCancel);
        if (shouldCancel()) {
            auto stopped = nothingReadYet(run.displayName, run.path, run.mode, run.range);
            stopped.wasCancelled = true;
            return stopped;
        }
        if (!enough) return scanAt(*run.fallbackPath);
    }
    try {
        return scanAt(run.path);
    } catch (const SurfaceScanError& error) {
        if (!run.fallbackPath || error.kind() != SurfaceScanError::Kind::noReadableFilesFound || shouldCancel()) throw;
    }
    return scanAt(*run.fallbackPath);
}

bool RedidIvuzuvViewModel::isCurrentSurfaceScan(std::uint64_t jobID) const {
    const auto* job = surfaceScans_.find(jobID);
    return job != nullptr && !job->discardResult;
}

void RedidIvuzuvViewModel::publishSurfaceProgress(std::uint64_t jobID, SurfaceScanSummary snapshot) {
    if (!isCurrentSurfaceScan(jobID)) return;
    if (snapshot.completedCells > 0 || snapshot.scannedBytes > 0) surfaceStageText_.clear();
    surfaceSummary_ = std::move(snapshot);
    emit surfaceProgressChanged();
}

void RedidIvuzuvViewModel::finishSurfaceScanRun(const SurfaceScanRun& run, std::optional<SurfaceScanSummary> summary,
                                                std::optional<vyra::BilingualText> failure) {
    const bool wanted = isCurrentSurfaceScan(run.jobID);
    isSurfacePaused_ = false;
    surfaceStageText_.clear();
    if (!wanted) {
        // Its drive went away, which the removal already said.
        finishSurfaceScan(run.jobID);
        emit surfaceStateChanged();
        emit surfaceProgressChanged();
        return;
    }
    if (failure) {
        finishSurfaceScan(run.jobID);
        if (surfaceSummary_ && surfaceSummary_->completedCells == 0) surfaceSummary_.reset();
        emit surfaceProgressChanged();
        reportSurfaceFailure(std::move(*failure));
        return;
    }
    surfaceSummary_ = std::move(summary);
    const auto& final = *surfaceSummary_;
    if (run.targetDriveID) mergeSurfaceVerdict(*run.targetDriveID, final);

    if (final.wasCancelled) {
        finishSurfaceScan(run.jobID);
        emit surfaceStateChanged();
        emit surfaceProgressChanged();
        showToast(afterModeSwitchNote(text("Surface scan stopped by user.",
                                           "Yüzey taraması kullanıcı tarafından durduruldu.")),
                  false);
        return;
    }
    const bool foundBad = final.badBlockCount > 0;
    const auto quoted = isolatedText(run.displayName);
    auto outcome = foundBad ? text(fmt::format("CRITICAL: {} bad block(s) found on {}!", final.badBlockCount, quoted),
                                   fmt::format("KRİTİK: {} üzerinde {} bozuk sektör bulundu!", quoted,
                                               final.badBlockCount))
                  : final.readTooLittleToVouch()
                      ? text(final.surfaceVerdictEN(), final.surfaceVerdictTR())
                      : text("Surface scan complete — 0 bad sectors found.",
                             "Yüzey taraması tamamlandı — 0 bozuk sektör bulundu.");
    if (final.completedCells > 0) {
        emit surfaceProgressChanged();
        recordSurfaceScan(run, final, std::move(outcome), foundBad);
        return;
    }
    finishSurfaceScan(run.jobID);
    emit surfaceStateChanged();
    emit surfaceProgressChanged();
    showToast(afterModeSwitchNote(std::move(outcome)), foundBad);
}

RedidIvuzuvViewModel::SurfaceHistoryKeys RedidIvuzuvViewModel::surfaceHistoryKeys(
    const std::optional<std::string>& driveID, const std::string& path) const {
    const auto* report = findReport(driveReports_, driveID);
    auto diskID = driveID.value_or(path);
    auto driveKey = report ? DriveBaselineSnapshot::stableDriveKey(*report) : diskID;
    return {std::move(driveKey), std::move(diskID)};
}

// The history file is written and flushed to the disk on a worker, which may take longer than a turn of the
// window; the scan ends once its record is stored.
void RedidIvuzuvViewModel::recordSurfaceScan(const SurfaceScanRun& run, const SurfaceScanSummary& summary,
                                             std::string outcome, bool isError) {
    auto keys = surfaceHistoryKeys(run.targetDriveID, run.path);
    workers_.start([store = services_.surfaceHistoryStore, summary, driveKey = std::move(keys.driveKey),
                    diskID = std::move(keys.diskID), jobID = run.jobID, outcome = std::move(outcome), isError,
                    scheduler = &scheduler_, weak = std::weak_ptr(lifetime_)]() mutable {
        auto stored = store->append(summary, driveKey, diskID);
        postTo(*scheduler, weak, [jobID, stored = std::move(stored), outcome = std::move(outcome),
                                  isError](RedidIvuzuvViewModel& viewModel) mutable {
            viewModel.finishSurfaceScan(jobID);
            emit viewModel.surfaceStateChanged();
            if (stored.writeError) {
                viewModel.showToast(
                    viewModel.text(
                        fmt::format("{} The scan could not be saved to the history: {}", outcome, *stored.writeError),
                        fmt::format("{} Tarama geçmişe kaydedilemedi: {}", outcome, *stored.writeError)),
                    true);
                return;
            }
            viewModel.surfaceScanRecords_ = std::move(stored.value);
            emit viewModel.historyChanged();
            viewModel.showToast(viewModel.afterModeSwitchNote(std::move(outcome)), isError);
        });
    });
}

}  // namespace drevon::app
