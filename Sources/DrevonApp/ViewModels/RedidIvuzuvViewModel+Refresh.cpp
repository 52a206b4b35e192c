// Drive refresh, the delayed refreshes of disk and mount events, and drive removal.
#include <algorithm>
#include <future>
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/IsolatedText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"

namespace drevon::app {

namespace {

// Keeps the drive list current by full refreshes and by direct removal of a drive that has gone. A
// refresh inspects everything on a worker, gathers it in one RefreshResult and publishes that on
// the view model, which then repairs the selection and sends alerts. isLoadingDrives_ lets one
// refresh run at a time, and every way out of it must lower the flag again. Disk events share one
// delayed task, so a burst ends in a single refresh, while a removal edits the lists at once.
constexpr auto arrivalRefreshDelay = std::chrono::milliseconds(700);
constexpr std::string_view hardwareCategory = "hardware";

// Any count of milliseconds waits at most the longest duration there is.
Scheduler::Duration debounceDelay(std::uint64_t delayMs) {
    using Ms = std::chrono::milliseconds;
    // The comparison below is made unsigned, so a delay beyond the signed range is capped instead
    // of turning negative: 700 stays 700 ms, and the largest 64-bit value becomes the longest
    // wait.
    constexpr auto longest = std::chrono::duration_cast<Ms>(Scheduler::Duration::max()).count();
    return std::chrono::duration_cast<Scheduler::Duration>(
        Ms(static_cast<Ms::rep>(std::min<std::uint64_t>(delayMs, static_cast<std::uint64_t>(longest)))));
}

}  // namespace

// All that one pass on the worker gathers. It is handed over whole, so reports, history and deltas
// on show come from the same pass.
struct RedidIvuzuvViewModel::RefreshResult {
    std::vector<DriveDiagnosticReport> reports;
    std::vector<HealthHistorySnapshot> history;
    Deltas deltas;
    std::optional<std::filesystem::path> smartctl;
    std::vector<ProcessDiskIOItem> writers;
    std::vector<DiskIOProcessInspector::OthersWritesDiscarded> othersWritesDiscarded;
    Notes notes;  // as the file holds them now: `drevon label` may have written it meanwhile
    bool writersOwnProcessesOnly = false;
    // Failed writes to the history or baseline store; they are logged at publishing and do not
    // fail the refresh.
    std::vector<std::string> storeErrors;
    DevicePaths devicePaths;
};

void RedidIvuzuvViewModel::refreshAllDrives(std::function<void()> then) {
    // A caller that comes during a refresh starts no second one, and its callback runs at once, on
    // the drive list as it stands.
    if (isLoadingDrives_) {
        if (then) then();
        return;
    }
    isLoadingDrives_ = true;
    emit loadingDrivesChanged();
    // Services, settings and the wall time are taken here, so later changes to the settings do not
    // reach a pass already running.
    workers_.start([services = services_, settings = settings_, now = scheduler_.wallNow(),
                    scheduler = &scheduler_, weak = std::weak_ptr(lifetime_), then = std::move(then)]() mutable {
        std::optional<RefreshResult> result;
        // A standard exception must not leave the worker: it is logged, and the empty result tells
        // the posted function that the pass failed.
        try {
            result = inspectEveryDrive(services, settings, now);
        } catch (const std::exception& error) {
            services.logger->log(vyra::VyraLogLevel::error, hardwareCategory,
                                 std::string("Drive refresh failed: ") + error.what());
        }
        postTo(*scheduler, weak, [result = std::move(result), then = std::move(then)](RedidIvuzuvViewModel& viewModel) {
            if (result) {
                viewModel.publishRefresh(*result);
            } else {
                // Nothing new to show, but the next refresh must be able to start.
                viewModel.isLoadingDrives_ = false;
                emit viewModel.loadingDrivesChanged();
            }
            // Runs after publishing, so the callback sees the new drives; after a failed pass it
            // still runs, on the old list.
            if (then) then();
        });
    });
}

// Works on the worker with what it is given and touches no view model state. Order matters: kernel
// errors are merged into the reports first, then history and baseline take those same reports, and
// device paths come last because they need both reports and history.
RedidIvuzuvViewModel::RefreshResult RedidIvuzuvViewModel::inspectEveryDrive(const StudioServices& services,
                                                                           const SmartMonitorSettings& settings,
                                                                           Scheduler::WallTime now) {
    RefreshResult result;
    result.smartctl = services.inspection->locateSmartctl();
    // The kernel log is read beside the drives, the look every command takes: each drive is shown with its own
    // failed requests in it, as the tool and the audit show it.
    auto kernelLog = std::async(std::launch::async, [forensics = services.forensics] {
        return forensics->scanKernelDiskErrorLog(kDriveKernelLogHours, kDriveKernelLogEventsListed);
    });
    auto inspected = services.inspection->inspectAllDrives(settings);
    // Waits for the log if the drives were faster. An exception from the log scan comes out of
    // get() here and fails the whole pass.
    result.reports = withLoggedKernelErrors(std::move(inspected), kernelLog.get());
    auto history = services.historyStore->record(result.reports, historySpacingSeconds);
    result.history = std::move(history.value);
    auto deltas = services.baselineStore->evaluateAndSeed(result.reports, now);
    result.deltas = std::move(deltas.value);
    // Both stores are checked, so one failed write does not hide the other.
    for (const auto& error : {history.writeError, deltas.writeError}) {
        if (error) result.storeErrors.push_back(*error);
    }
    result.writers = services.processIOInspector->topDiskWriters(topWriterCount, topWriterMinimumBytes);
    result.othersWritesDiscarded = services.processIOInspector->othersWritesDiscarded(topWriterMinimumBytes);
    result.notes = services.labelStore->loadAll();
    result.writersOwnProcessesOnly = !services.processIOInspector->seesEveryUser();
    // History is passed too, since it may name drives that are no longer among the reports.
    result.devicePaths = lookUpDevicePaths(*services.inspection, result.reports, result.history);
    return result;
}

RedidIvuzuvViewModel::DevicePaths RedidIvuzuvViewModel::lookUpDevicePaths(
    const DriveInspection& inspection, const std::vector<DriveDiagnosticReport>& reports,
    const std::vector<HealthHistorySnapshot>& history) {
    DevicePaths paths;
    for (const auto& report : reports) paths.try_emplace(report.id, inspection.shownDevicePath(report.id));
    for (const auto& snapshot : history) {
        // Spares repeated lookups: three snapshots of one absent disk ask for its path once.
        if (paths.contains(snapshot.diskID)) continue;
        paths.emplace(snapshot.diskID, inspection.shownDevicePath(snapshot.diskID));
    }
    return paths;
}

std::string RedidIvuzuvViewModel::shownDevicePath(const std::string& bsdName) const {
    const auto found = devicePaths_.find(bsdName);
    // A name the last refresh did not look up gets the plain form, so disk7 becomes /dev/disk7.
    return found != devicePaths_.end() ? found->second : "/dev/" + bsdName;
}

// Takes the result by value so its parts can be moved into the members. All data is in place
// before the first signal goes out; selection and alerts follow, as they read the new lists.
void RedidIvuzuvViewModel::publishRefresh(RefreshResult result) {
    for (const auto& error : result.storeErrors) {
        services_.logger->log(vyra::VyraLogLevel::warn, hardwareCategory, "Drive store not updated: " + error);
    }
    // This copy must come before the move on the next line, which empties the source.
    inspectedReports_ = result.reports;
    driveReports_ = std::move(result.reports);
    historySnapshots_ = std::move(result.history);
    devicePaths_ = std::move(result.devicePaths);
    baselineDeltas_ = std::move(result.deltas);
    topDiskWriters_ = std::move(result.writers);
    othersWritesDiscarded_ = std::move(result.othersWritesDiscarded);
    // Compared before the move, so the notes signal goes out only when the stored notes really
    // differ.
    const bool notesChanged = result.notes != driveNotes_;
    driveNotes_ = std::move(result.notes);
    diskWritersOwnProcessesOnly_ = result.writersOwnProcessesOnly;
    smartctlPath_ = result.smartctl ? std::optional(result.smartctl->string()) : std::nullopt;
    lastRefreshedAt_ = scheduler_.wallNow();
    // Lowered before the signals, so a listener that asks for another refresh is not turned away.
    isLoadingDrives_ = false;
    emit drivesChanged();
    emit historyChanged();
    emit loadingDrivesChanged();
    if (notesChanged) emit driveNotesChanged();
    keepSelectionOnCurrentDrives();
    if (linkedDriveAwaitingDrives_) selectLinkedDrive(*linkedDriveAwaitingDrives_);
    notifyIfCriticalIssues(driveReports_, baselineDeltas_);
}

// If disk4 was selected and the new list holds disk0 and disk2, disk0 becomes selected; an empty
// list clears the selection.
void RedidIvuzuvViewModel::keepSelectionOnCurrentDrives() {
    const bool selectionStays =
        selectedDriveID_ && std::ranges::find(driveReports_, *selectedDriveID_, &DriveDiagnosticReport::id) !=
                                driveReports_.end();
    if (!selectionStays) {
        setSelectedDriveID(driveReports_.empty() ? std::nullopt : std::optional(driveReports_.front().id));
    }
    // These run even when the selection stays, because the report behind the same ID is new.
    syncDefaultWhatIfDailyWrite();
    syncSelectedBenchmarkVolume();
    syncDraftNoteForSelectedDrive();
    updateRecommendedSurfaceModeForSelectedDrive();
}

// There is one slot for delayed refreshes. The later call cancels the waiting one whatever its
// task was, and the delay starts over, so five quick events lead to one refresh.
void RedidIvuzuvViewModel::replaceDelayedRefresh(Scheduler::Duration delay,
                                                 std::function<void(RedidIvuzuvViewModel&)> task) {
    scheduler_.cancel(debouncedRefreshTask_);
    debouncedRefreshTask_ = postDelayedToMain(delay, std::move(task));
}

void RedidIvuzuvViewModel::scheduleDebouncedRefresh(std::uint64_t delayMs) {
    replaceDelayedRefresh(debounceDelay(delayMs), [](RedidIvuzuvViewModel& viewModel) { viewModel.refreshAllDrives(); });
}

void RedidIvuzuvViewModel::handleDiskAppeared(const std::string& bsdName) {
    // Taken when the event arrives, before the delayed refresh, as this is what later tells a new
    // drive from a known one.
    std::set<std::string> knownBefore;
    for (const auto& report : driveReports_) knownBefore.insert(report.id);
    // Any disk may arrive here, another account's disk image too: it is named by its node, not called physical.
    services_.logger->log(vyra::VyraLogLevel::info, hardwareCategory,
                          "Disk attached: " + services_.inspection->shownDevicePath(bsdName));
    replaceDelayedRefresh(arrivalRefreshDelay, [bsdName, knownBefore](RedidIvuzuvViewModel& viewModel) {
        viewModel.refreshAllDrives([weak = std::weak_ptr(viewModel.lifetime_), bsdName, knownBefore] {
            // The refresh may finish after the view model is gone, so it is reached only through
            // its lifetime object.
            if (const auto alive = weak.lock()) alive->viewModel->announceNewDrive(bsdName, knownBefore);
        });
    });
}

void RedidIvuzuvViewModel::announceNewDrive(const std::string& bsdName, const std::set<std::string>& knownBefore) {
    const auto isNew = [&](const DriveDiagnosticReport& report) { return !knownBefore.contains(report.id); };
    auto found = std::ranges::find_if(driveReports_, [&](const auto& report) {
        // The disk named by the event is preferred, if it was not known before.
        return report.id == bsdName && isNew(report);
    });
    // Otherwise the first new drive is announced: with disk0 known, an event for disk6 and a
    // refreshed list of disk0 and disk5, the toast names disk5. With nothing new there is no
    // toast.
    if (found == driveReports_.end()) found = std::ranges::find_if(driveReports_, isNew);
    if (found == driveReports_.end()) return;
    const auto name = isolatedText(found->displayName());
    const auto device = services_.inspection->shownDevicePath(found->id);
    showToast(text(fmt::format("New drive connected: {} ({})", name, device),
                   fmt::format("Yeni disk bağlandı: {} ({})", name, device)),
              false);
}

void RedidIvuzuvViewModel::handleDiskDisappeared(const std::string& bsdName) {
    const auto found = std::ranges::find(driveReports_, bsdName, &DriveDiagnosticReport::id);
    // A disk that is not in the list leaves without a log line or a toast.
    if (found == driveReports_.end()) return;
    // Read now, because erasing the report below makes found invalid while the log and the toast
    // still need the name.
    const auto name = found->displayName();
    // Every scan on the drive stops, selected or not: its source is gone, and what it still returns is stale.
    if (surfaceScans_.cancelForDrive(bsdName) > 0) emit surfaceScansChanged();
    driveReports_.erase(found);
    // The inspected copy and the delta must lose the drive too, or they would disagree with the
    // list until the next refresh.
    std::erase_if(inspectedReports_, [&](const auto& report) { return report.id == bsdName; });
    baselineDeltas_.erase(bsdName);
    emit drivesChanged();
    const auto device = services_.inspection->shownDevicePath(bsdName);
    services_.logger->log(vyra::VyraLogLevel::info, hardwareCategory,
                          fmt::format("DiskArbitration removed ejected/unplugged drive: {} ({})", name, device));
    // Live sampling stops before the selection moves on, so the trace does not carry over to the
    // next drive. When another drive was removed, selection and sampling stay as they are.
    if (selectedDriveID_ == bsdName) {
        stopLiveIOMonitor();
        setSelectedDriveID(driveReports_.empty() ? std::nullopt : std::optional(driveReports_.front().id));
        syncDefaultWhatIfDailyWrite();
    }
    // Runs whichever drive went, since the chosen benchmark volume may have gone with it.
    syncSelectedBenchmarkVolume();
    showToast(text(fmt::format("Drive removed: {} ({})", isolatedText(name), device),
                   fmt::format("Disk çıkarıldı: {} ({})", isolatedText(name), device)),
              false);
}

// Drive refreshes and live sampling do not count as long work here, only surface scans and bench
// tests.
bool RedidIvuzuvViewModel::hasActiveLongRunningWork() const {
    return isSurfaceScanning() || bench_.isAnyTestRunning();
}

void RedidIvuzuvViewModel::cancelAllWork() {
    // The timers go first, so no new refresh starts while the rest is being stopped. A refresh
    // already on a worker is not interrupted here.
    scheduler_.cancel(periodicTimer_);
    periodicTimer_ = 0;
    scheduler_.cancel(debouncedRefreshTask_);
    debouncedRefreshTask_ = 0;
    stopLiveIOMonitor();
    cancelSurfaceScan();
    reVerifyQuitFlag_->set(true);
    stopBenchTests();
}

}  // namespace drevon::app
