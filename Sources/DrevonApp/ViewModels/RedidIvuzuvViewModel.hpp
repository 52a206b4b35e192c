#pragma once
// The studio's one view model: all state of the studio (the drives of the last refresh, the selection, the
// settings, the toast and the bookkeeping of background work), the operations the shell and the tabs call, and a
// signal for each part of the state that changes, so widgets repaint on what they show.
//
// It lives on the main thread of its Scheduler and is used only there. Slow work runs on worker threads that get
// copies of their inputs and the shared engines and stores, and hands its results back through the scheduler; every
// worker is joined before the view model is gone, and a result whose drive went away or whose work was stopped is
// dropped.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "DrevonApp/App/Scheduler.hpp"
#include "DrevonApp/App/DesktopAnswerWatch.hpp"
#include "DrevonApp/App/WorkerThreads.hpp"
#include "DrevonApp/ViewModels/IntegrityBenchState.hpp"
#include "DrevonApp/ViewModels/StudioServices.hpp"
#include "DrevonApp/ViewModels/SurfaceScanJobs.hpp"
#include "DrevonApp/ViewModels/ToastTone.hpp"
#include "DrevonCore/Engine/SmartURLCommand.hpp"
#include "DrevonCore/Engine/VolumeBlockerInspection.hpp"
#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/LockedFlag.hpp"
#include "HostPlatform/NotificationCenter.hpp"
#include "VyraKit/Design/VyraLinkOpener.hpp"
#include "VyraKit/Localization/BilingualCaseError.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

struct SurfaceScanTarget;

// One live I/O sample and the drive it measured.
struct LiveIOPoint {
    std::string driveID;
    LiveDriveIOSample sample;
};

class RedidIvuzuvViewModel final : public QObject {
    Q_OBJECT

public:
    using Deltas = std::map<std::string, DriveBaselineDelta>;
    using Notes = std::map<std::string, DriveUserNote>;

    static constexpr std::size_t liveSamplesKept = 45;

    // Loads the settings, histories and notes, locates smartctl, reads the login item and arms the periodic check;
    // refreshes no drive. The scheduler must outlive the view model.
    explicit RedidIvuzuvViewModel(Scheduler& scheduler, StudioServices services = StudioServices::standard(),
                                  QObject* parent = nullptr);
    // Stops the timers and every worker's work and waits for the workers.
    ~RedidIvuzuvViewModel() override;

    // ---- State ----
    DrevonTab activeTab() const { return activeTab_; }
    vyra::VyraLanguage language() const { return language_; }
    const SmartMonitorSettings& settings() const { return settings_; }
    const std::vector<DriveDiagnosticReport>& driveReports() const { return driveReports_; }
    const Deltas& baselineDeltas() const { return baselineDeltas_; }
    const Notes& driveNotes() const { return driveNotes_; }
    const std::string& draftLabelText() const { return draftLabelText_; }
    const std::string& draftLocationText() const { return draftLocationText_; }
    const std::string& draftNotesText() const { return draftNotesText_; }
    const std::optional<std::string>& selectedDriveID() const { return selectedDriveID_; }
    bool isLoadingDrives() const { return isLoadingDrives_; }
    bool isSmartctlInstalled() const { return smartctlPath_.has_value(); }
    const std::optional<std::string>& smartctlPath() const { return smartctlPath_; }
    const std::optional<Scheduler::WallTime>& lastRefreshedAt() const { return lastRefreshedAt_; }
    bool isLiveIOMonitorEnabled() const { return isLiveIOMonitorEnabled_; }
    const std::vector<LiveIOPoint>& liveIOSamples() const { return liveIOSamples_; }
    double whatIfDailyWriteGB() const { return whatIfDailyWriteGB_; }
    const std::vector<ProcessDiskIOItem>& topDiskWriters() const { return topDiskWriters_; }
    // The processes that deleted what others wrote before it reached the disk: those bytes are still counted for
    // the writers.
    const std::vector<DiskIOProcessInspector::OthersWritesDiscarded>& othersWritesDiscarded() const {
        return othersWritesDiscarded_;
    }
    // True when the writers are only the user's own processes: the system hid the others' usage.
    bool diskWritersOwnProcessesOnly() const { return diskWritersOwnProcessesOnly_; }
    const std::string& surfaceCustomPath() const { return surfaceCustomPath_; }
    // The surface target came from a link or an opened file: starting a scan of it that needs unmounting or
    // privileges asks first.
    bool surfaceCustomPathFromLink() const { return surfaceTargetHandedOverBy_.has_value(); }
    // The typed target names a disk's device node, which only the raw modes read.
    bool surfaceTargetIsDevice() const;
    const std::string& selectedBenchmarkVolumeID() const { return selectedBenchmarkVolumeID_; }
    const std::vector<HealthHistorySnapshot>& historySnapshots() const { return historySnapshots_; }
    const std::vector<SurfaceScanRecord>& surfaceScanRecords() const { return surfaceScanRecords_; }
    bool launchAtLoginEnabled() const { return launchAtLoginEnabled_; }
    // Whether the program shows in the desktop's tray: only then can the window's taskbar entry be hidden.
    bool isTrayIconShown() const { return trayIconShown_; }
    const std::optional<std::string>& toastMessage() const { return toastMessage_; }
    bool toastIsError() const { return toastTone_ == ToastTone::error; }
    ToastTone toastTone() const { return toastTone_; }
    const SurfaceScanJobs& surfaceScans() const { return surfaceScans_; }
    bool isSurfaceScanning() const { return surfaceScans_.isRunning(); }

    // ---- Written by the views ----
    void setActiveTab(DrevonTab tab);
    void setLanguage(vyra::VyraLanguage language);
    void setSettings(const SmartMonitorSettings& settings);
    void setSelectedDriveID(std::optional<std::string> driveID);
    void setDraftNote(std::string label, std::string location, std::string notes);
    void setWhatIfDailyWriteGB(double gigabytes);
    void setSurfaceCustomPath(std::string path);
    void setSelectedBenchmarkVolumeID(std::string volumeID);

    // Installed by the shell.
    std::function<void(bool)> onHideDockIconChanged;
    std::function<void()> onOpenStudioRequested;
    // Told by the shell once its status item is made.
    void setTrayIconShown(bool shown);

    // Stores and applies the settings: the Dock choice, the periodic check and the notification permission.
    void saveSettings();

    // ---- Drive refresh, disk events and links ----
    // Inspects every drive on a worker and publishes the result; `then` runs after it was published, or at once
    // when a refresh already runs (this call is then dropped).
    void refreshAllDrives(std::function<void()> then = {});
    // One refresh `delayMs` after the last of a burst of calls.
    void scheduleDebouncedRefresh(std::uint64_t delayMs);
    void handleDiskAppeared(const std::string& bsdName);
    void handleDiskDisappeared(const std::string& bsdName);
    // Navigates and fills fields; of all work a link starts only the full audit, which only reads.
    void handleURLCommand(const SmartURLCommand& command);
    // A file handed over from outside (a later start's argument): the surface tab, with the file as its target
    // and a mode that reads it when it passes the checks a link's target does, else an error toast.
    void openOutsideScanTarget(const std::string& path);
    void openDriveFromMenuBar(const std::string& diskID);
    bool hasActiveLongRunningWork() const;
    // For the quit: stops the timers and every task that reads, a block re-verification too.
    void cancelAllWork();
    // Waits at most `bound` for the background work to end (cancelled work cleans up first); true when it did.
    bool waitForWork(std::chrono::milliseconds bound) { return workers_.waitUntilIdle(bound); }

    // ---- Notifications and toasts ----
    void showToast(std::string message, bool isError);
    void showToast(std::string message, ToastTone tone);
    // Takes the toast away at once; its pending removal is cancelled, so it cannot clear a later toast early.
    void dismissToast();

    // ---- Live I/O and the periodic check ----
    void startLiveIOMonitor();
    void stopLiveIOMonitor();
    void reconfigurePeriodicTimer();
    // The settings' interval, never below 5 minutes.
    static Scheduler::Duration periodicCheckInterval(std::int64_t periodicIntervalMinutes);

    // ---- Selection and fleet ----
    // The report of the selected id, else the first report; none without reports.
    const DriveDiagnosticReport* selectedDrive() const;
    std::int64_t totalCriticalAlertCount() const;
    // The lowest measured health score: an estimate that rests on nothing read is no health to report.
    std::optional<std::int64_t> lowestHealthScore() const;
    // A disk as the studio names it: its node with the alias beside it ("/dev/vda (disk0)"), as looked up at the
    // last refresh; "/dev/" and the identifier for a disk not looked up.
    std::string shownDevicePath(const std::string& bsdName) const;
    std::optional<std::int64_t> peakTemperatureCelsius() const;
    void syncDefaultWhatIfDailyWrite();
    void syncSelectedBenchmarkVolume();
    void syncDraftNoteForSelectedDrive();
    void resetBaselineForSelectedDrive();
    // The mounted volumes of the selected drive, else those of all drives.
    std::vector<ferrow::DiskVolumeInfo> mountedVolumesForSelectedDrive() const;
    std::optional<DriveUserNote> userNote(const DriveDiagnosticReport& report) const;

    // ---- Stored notes and histories ----
    // Each reports a store that could not be written as an error, and then leaves the shown state as stored.
    void saveDraftNoteForSelectedDrive();
    void clearHistory();
    void clearSurfaceScanHistory();

    // ---- Surface scans ----
    // Registers a scan of `targetPath`, owned by the drive the target lies on.
    const SurfaceScanJobs::Job& beginSurfaceScan(std::string targetPath);
    // Ends a scan; true when its result is still wanted (its drive is still there).
    bool finishSurfaceScan(std::uint64_t jobID);
    // Asks every running surface scan to stop.
    void cancelSurfaceScan();
    // Merges a finished scan into its drive's report as inspected, so only the drive's latest scan counts.
    void mergeSurfaceVerdict(const std::string& driveID, const SurfaceScanSummary& summary);

    // ---- Integrity bench and kernel-log scans ----
    const IntegrityBenchState& integrityBench() const { return bench_; }
    const StorageForensicsState& storageForensics() const { return forensics_; }
    void setBenchSizes(BenchSizes sizes);
    void setKernelLogHours(std::int64_t hours);
    // Each starts its test on a worker and returns at once. A start while the same test runs is ignored; a volume
    // the test cannot use is refused with an error toast. The outcome is told in a toast.
    void runSelfTest(SmartSelfTestKind kind);
    void runVolumeVerify(const ferrow::DiskVolumeInfo& volume);
    void runThermalStressBenchmark(const ferrow::DiskVolumeInfo& volume);
    void runCapacityIntegrityTest(const ferrow::DiskVolumeInfo& volume);
    void runDataConsistencyCheck(const ferrow::DiskVolumeInfo& volume);
    void runSustainedCacheProfile(const ferrow::DiskVolumeInfo& volume);
    void runRandomSeekProfile(const ferrow::DiskVolumeInfo& volume);
    // Asks a running test to stop; it stays running until its engine has returned.
    void requestBenchStop(BenchTest test);
    // The kernel log of the given hours, else of kernelLogHours, and the panic reports of 30 days.
    void scanKernelDiskLogs(std::optional<std::int64_t> hours = std::nullopt);
    void scanStoragePanics(std::int64_t withinDays);
    // Shows a found panic report selected in the file manager.
    void revealStoragePanicReport(const StoragePanicEvent& event);

    // ---- Derived views, reports, eject and hand-offs ----
    // Of the selected drive, computed on each call; none without a selected drive.
    std::optional<DriveBaselineDelta> selectedDriveBaselineDelta() const;
    std::optional<SurfaceScanDiff> selectedDriveSurfaceDiff() const;
    // The latest two recorded scans of what the surface tab shows a scan of (its drive, or the folder, image or
    // device path scanned); none before a scan or when its target has fewer than two records.
    std::optional<SurfaceScanDiff> shownSurfaceScanDiff() const;
    std::optional<DriveFaultIsolationReport> selectedDriveFaultIsolation() const;
    std::optional<EnduranceForecast> selectedDriveEnduranceForecast() const;
    // Over the selected drive's own history (none without one); over the whole history without a selected drive.
    std::optional<HealthTrendDelta> selectedDriveTrendDelta() const;
    // The selected drive's attributes that pass the search text and the warnings-only switch.
    std::vector<SmartAttributeItem> filteredAttributes() const;
    // The chosen mounted volume, else the first writable one, else the first.
    std::optional<ferrow::DiskVolumeInfo> activeBenchmarkVolume() const;
    // Any test or scan of the integrity tab runs (the surface scan is not one of them).
    bool hasActiveIntegrityTabWork() const;
    // A drive's fault isolation from its own baseline delta only, for the menu bar's rows.
    DriveFaultIsolationReport quickTriageSummary(const DriveDiagnosticReport& report) const;
    void setAttributeSearchQuery(std::string query);
    void setShowOnlyWarningAttributes(bool warningsOnly);
    const std::string& attributeSearchQuery() const { return attributeSearchQuery_; }
    bool showOnlyWarningAttributes() const { return showOnlyWarningAttributes_; }
    void clearNoteForSelectedDrive();

    // Each export asks where to save, writes on a worker and toasts; a cancelled dialog writes nothing.
    void exportHTMLReport();
    void exportJSONReport();
    // The three-stage audit of the whole machine on a worker; a second start while one runs is ignored.
    void runFullSystemAudit();
    void copyAuditMarkdownSummary();
    bool isRunningFullAudit() const { return isRunningFullAudit_; }
    const std::string& fullAuditStageText() const { return fullAuditStageText_; }
    const std::optional<SystemStorageAuditReport>& systemAuditReport() const { return systemAuditReport_; }

    // Ejects the selected drive; see safeEjectDrive.
    void safeEjectSelectedDrive();
    // Ejects a whole disk on a worker. Internal disks, disk images, virtual containers and the disk that holds
    // the running system are never ejected, whoever asks. A failed eject looks for the apps holding it.
    void safeEjectDrive(const std::string& diskID, const std::string& name);
    // Lists on a worker the processes holding files open on the drive's mounted volumes.
    void inspectEjectBlockers(const DriveDiagnosticReport& report);
    // Closes the blocker list.
    void clearEjectBlockers();
    void refreshDiskWriters();
    bool isInspectingBlockers() const { return isInspectingBlockers_; }
    const std::vector<VolumeBlockerProcess>& ejectBlockerProcesses() const { return ejectBlockerProcesses_; }
    const std::optional<std::string>& ejectBlockerDriveID() const { return ejectBlockerDriveID_; }

    // Opens the rescue application, on the drive's raw device when a whole-disk identifier is given.
    void openInPelorin(const std::optional<std::string>& diskID);
    // Whether this desktop hands pelorin:// links to an application (a web browser does not count): the rescue
    // buttons open Pelorin where it does, and copy the GNU ddrescue commands where it does not. As last read off
    // the main thread; false until the desktop's lists were first read.
    bool pelorinTakesLinks() const { return pelorinTakesLinks_; }
    // Copies the commands that scan the drive for its mapfile and clone it with GNU ddrescue; for a drive that
    // names no device now, says so instead.
    void copyDriveRescueCommand(const std::string& diskID);
    // Copies the GNU ddrescue commands that clone the device the shown surface scan read, with that scan's mapfile
    // kept in the studio's data folder; for a scan of a folder or an image file, which has no such map, the
    // commands of the disk under it, or says that disk cannot be told.
    void copyScanRescueCommand();
    // Opens the rescue application on the disk the shown surface scan's medium lies on, or says it cannot be told.
    void openScanInPelorin();
    // The whole disk the shown surface scan read, or under the folder or image file it read; none where no single
    // disk of this machine can be named.
    std::optional<std::string> surfaceScanDisk() const;
    void copySmartctlInstallCommand();
    void setLaunchAtLogin(bool enabled);
    // The application log the settings tab shows.
    std::shared_ptr<vyra::VyraAppLogger> logger() const;

    // ---- Surface scan workflow ----
    SurfaceScanMode surfaceScanMode() const { return surfaceScanMode_; }
    double surfaceRangeStartPercent() const { return surfaceRangeStartPercent_; }
    double surfaceRangeEndPercent() const { return surfaceRangeEndPercent_; }
    bool isSurfacePaused() const { return isSurfacePaused_; }
    // Shown until the scan's first progress arrives.
    const std::string& surfaceStageText() const { return surfaceStageText_; }
    // The running scan's live state, then the last scan's final one.
    const std::optional<SurfaceScanSummary>& surfaceSummary() const { return surfaceSummary_; }
    const std::optional<std::int64_t>& selectedSurfaceCellIndex() const { return selectedSurfaceCellIndex_; }
    // The sample of the chosen cell of the shown scan; none without one or outside the scan's cells.
    std::optional<SurfaceBlockSample> inspectedSurfaceSample() const;
    // In the studio's language, whatever it was when the scan failed.
    std::optional<std::string> surfaceErrorText() const;
    void setSurfaceScanMode(SurfaceScanMode mode);
    // Kept as given; a scan clamps them to 0 <= start < end <= 100.
    void setSurfaceRange(double startPercent, double endPercent);
    void setSelectedSurfaceCellIndex(std::optional<std::int64_t> index);
    // Fits the mode to the selected drive: internal and boot drives are read through their files.
    void updateRecommendedSurfaceModeForSelectedDrive();
    // Scans the custom path, else the selected drive, in the current mode; ignored while a scan runs.
    void startSurfaceScan();
    // The same in the deep mode that suits the target.
    void startDeepSurfaceScan();
    void pickCustomSurfaceTarget();
    void toggleSurfacePause();

    // ---- Surface exports and block re-verification ----
    // Each works on the published summary as it is when called and says nothing without one.
    void exportSurfaceCSV();
    void exportSurfaceDDRescueMapfile();
    void exportAffectedSurfaceFilesManifest();
    void copyAffectedSurfaceFiles();
    bool isReVerifyingBlocks() const { return isReVerifyingBlocks_; }
    const std::vector<BlockReVerifyResult>& blockReVerifyResults() const { return blockReVerifyResults_; }
    // Reads every problematic block of the scan three times on a worker; the results belong to that scan only.
    void reVerifyProblematicSurfaceBlocks();
    // Shows the inspected block's file selected in the file manager; nothing for a block without a file.
    void revealInspectedSurfaceFile();

signals:
    void activeTabChanged();
    void languageChanged();
    void settingsChanged();
    // Reports, deltas, writers, smartctl and the refresh time.
    void drivesChanged();
    // Whether an application takes pelorin:// links changed.
    void rescueToolChanged();
    void loadingDrivesChanged();
    void selectionChanged();
    void draftNoteChanged();
    void liveIOChanged();
    void whatIfDailyWriteChanged();
    void surfaceTargetChanged();
    void surfaceScansChanged();
    void benchmarkVolumeChanged();
    void toastChanged();
    void driveNotesChanged();
    // The health history or the surface-scan records.
    void historyChanged();
    void integrityBenchChanged();
    void storageForensicsChanged();
    void attributeFilterChanged();
    void fullAuditChanged();
    void ejectBlockersChanged();
    void launchAtLoginChanged();
    void surfaceModeChanged();
    void surfaceRangeChanged();
    // The summary, the stage text or the chosen cell.
    void surfaceProgressChanged();
    // Pause or the error of the last start or run.
    void surfaceStateChanged();
    void blockReVerifyChanged();

private:
    struct RefreshResult;
    using DevicePaths = std::map<std::string, std::string>;
    // On a worker: the shown device path of every drive and of every disk the history names.
    static DevicePaths lookUpDevicePaths(const DriveInspection& inspection,
                                         const std::vector<DriveDiagnosticReport>& reports,
                                         const std::vector<HealthHistorySnapshot>& history);
    // Reaches the view model from scheduled and posted tasks; empty once it is being destroyed.
    struct Lifetime {
        RedidIvuzuvViewModel* viewModel;
    };

    // Runs `task` on the main thread unless the view model is gone by then; may be called from any thread.
    static void postTo(Scheduler& scheduler, std::weak_ptr<Lifetime> lifetime,
                       std::function<void(RedidIvuzuvViewModel&)> task);
    Scheduler::TaskID postDelayedToMain(Scheduler::Duration delay, std::function<void(RedidIvuzuvViewModel&)> task);
    std::string text(std::string_view en, std::string_view tr) const;
    // Whether the rescue application took the hand-off, told as a toast.
    void tellPelorinHandOff(vyra::VyraLinkOutcome outcome);
    void copyRescueCommand(const std::string& command, const std::string& shownDevice);
    void tellNoScannedDisk();
    // A disk whose identifier names no device now: nothing to clone.
    void tellNoDeviceNode(const std::string& disk);
    // Opens a saved HTML report in the desktop's application for it; the toast follows what became of it.
    void openExportedReport(const std::filesystem::path& path);
    // What became of the report's opening, as a toast that replaces the one before.
    void tellExportedReportOpening(const std::filesystem::path& path, vyra::VyraLinkOutcome outcome);
    // Shows the file in the file manager, a pending toast saying so meanwhile; when it could not, an error toast says
    // why after `alreadySaid` (what the toast it replaces told, such as that the file was saved).
    void revealInFileManager(const std::filesystem::path& file, std::string alreadySaid);

    // On a worker: the refresh's slow part, touching no state of the view model.
    static RefreshResult inspectEveryDrive(const StudioServices& services, const SmartMonitorSettings& settings,
                                           Scheduler::WallTime now);
    void publishRefresh(RefreshResult result);
    void replaceDelayedRefresh(Scheduler::Duration delay, std::function<void(RedidIvuzuvViewModel&)> task);
    void announceNewDrive(const std::string& bsdName, const std::set<std::string>& knownBefore);
    void applySelectionChange();
    void notifyIfCriticalIssues(const std::vector<DriveDiagnosticReport>& reports, const Deltas& deltas);
    void ensureNotificationAuthorization();
    void sampleLiveIOOnce();
    void scheduleLiveTick(Scheduler::MonotonicTime due);
    void schedulePeriodicTick(Scheduler::MonotonicTime due, Scheduler::Duration interval);
    // After the drive list was replaced: the selection stays on a drive still there, else moves to the first, and
    // the what-if value, the bench volume and the note editor follow it.
    void keepSelectionOnCurrentDrives();
    static constexpr std::int64_t topWriterCount = 8;
    static constexpr std::uint64_t topWriterMinimumBytes = 1'048'576;
    // A drive gets a new history point at most this often unless its health changed.
    static constexpr double historySpacingSeconds = 300;
    struct AuditResult;
    // On a worker: the audit's slow part, touching no state of the view model.
    static AuditResult auditEveryDrive(const StudioServices& services, const SmartMonitorSettings& settings,
                                       Scheduler::WallTime now, const SystemStorageAuditEngine::StageHandler& onStage);
    void publishAudit(AuditResult result);
    // Where a surface target came from when the user did not choose it here.
    enum class HandedOverBy { link, openedFile };
    // Takes an outside path as the surface target once it passed the checks, else says why not.
    void takeOutsideScanTarget(const std::string& path, HandedOverBy by);
    // Selects the drive a link names, or says that this machine has no such drive; before the first drive list
    // arrives, it waits for it.
    void selectLinkedDrive(const std::string& diskID);
    void endFailedAudit(const std::string& message);
    std::optional<VolumeVerifyReport> newestVerifyReport() const;
    // Asks where to save, then builds and writes the file on a worker; `afterSaving` runs once it was written.
    void exportToChosenFile(const std::string& suggestedName, SaveFileType type,
                            std::function<std::string()> build,
                            std::function<void(RedidIvuzuvViewModel&, const std::filesystem::path&)> afterSaving);
    void publishBlockers(const std::string& driveID, const std::string& name, VolumeBlockerInspection inspection);

    Scheduler& scheduler_;
    StudioServices services_;
    std::shared_ptr<Lifetime> lifetime_;

    DrevonTab activeTab_ = DrevonTab::healthOverview;
    vyra::VyraLanguage language_;
    SmartMonitorSettings settings_;
    // As inspected by the last refresh, before any surface verdict was merged in.
    std::vector<DriveDiagnosticReport> inspectedReports_;
    std::vector<DriveDiagnosticReport> driveReports_;
    Deltas baselineDeltas_;
    Notes driveNotes_;
    std::string draftLabelText_;
    std::string draftLocationText_;
    std::string draftNotesText_;
    std::optional<std::string> selectedDriveID_;
    bool isLoadingDrives_ = false;
    std::optional<std::string> smartctlPath_;
    std::optional<Scheduler::WallTime> lastRefreshedAt_;
    bool isLiveIOMonitorEnabled_ = false;
    std::vector<LiveIOPoint> liveIOSamples_;
    // Counts the live series; a sample started in an earlier series is dropped.
    std::uint64_t liveIOSeries_ = 0;
    double whatIfDailyWriteGB_ = 75.0;
    std::vector<ProcessDiskIOItem> topDiskWriters_;
    std::vector<DiskIOProcessInspector::OthersWritesDiscarded> othersWritesDiscarded_;
    bool diskWritersOwnProcessesOnly_ = false;
    std::string surfaceCustomPath_;
    std::optional<HandedOverBy> surfaceTargetHandedOverBy_;
    std::optional<std::string> linkedDriveAwaitingDrives_;
    std::string selectedBenchmarkVolumeID_;
    std::vector<HealthHistorySnapshot> historySnapshots_;
    DevicePaths devicePaths_;
    std::vector<SurfaceScanRecord> surfaceScanRecords_;
    bool launchAtLoginEnabled_ = false;
    bool trayIconShown_ = false;
    std::optional<std::string> toastMessage_;
    ToastTone toastTone_ = ToastTone::confirmation;

    struct BenchRunner;
    void stopBenchTests();
    IntegrityBenchState bench_;
    IntegrityBenchStops benchStops_;
    StorageForensicsState forensics_;
    std::string attributeSearchQuery_;
    bool showOnlyWarningAttributes_ = false;
    bool isRunningFullAudit_ = false;
    std::string fullAuditStageText_;
    std::optional<SystemStorageAuditReport> systemAuditReport_;
    bool isInspectingBlockers_ = false;
    std::vector<VolumeBlockerProcess> ejectBlockerProcesses_;
    std::optional<std::string> ejectBlockerDriveID_;
    // The surface scan workflow.
    struct SurfaceScanRun;
    // How the scan history files the scans of one target.
    struct SurfaceHistoryKeys {
        std::string driveKey;
        std::string diskID;
    };
    SurfaceHistoryKeys surfaceHistoryKeys(const std::optional<std::string>& driveID, const std::string& path) const;
    // A scan's outcome, kept beside the reason its mode was switched while that reason is still on screen.
    std::string afterModeSwitchNote(std::string outcome) const;
    void runSurfaceScanWorker(SurfaceScanTarget target, SurfaceScanMode mode, std::set<std::string> bootDiskIDs);
    static SurfaceScanSummary scanSurface(const SurfaceScanEngine& engine, const SurfaceScanRun& run,
                                          const SurfaceScanJobs::Job& job,
                                          const SurfaceScanEngine::ProgressHandler& onProgress);
    bool isCurrentSurfaceScan(std::uint64_t jobID) const;
    void publishSurfaceProgress(std::uint64_t jobID, SurfaceScanSummary snapshot);
    void finishSurfaceScanRun(const SurfaceScanRun& run, std::optional<SurfaceScanSummary> summary,
                              std::optional<vyra::BilingualText> failure);
    void recordSurfaceScan(const SurfaceScanRun& run, const SurfaceScanSummary& summary, std::string outcome,
                           bool isError);
    void reportSurfaceFailure(vyra::BilingualText message);
    void saveSurfaceExport(std::string_view suggestedName, SaveFileType type,
                           const std::function<std::string()>& produce, std::string_view savedEN,
                           std::string_view savedTR);

    SurfaceScanMode surfaceScanMode_ = SurfaceScanMode::volumeFiles;
    // The drive the mode was last fitted to: a refresh of the same drive leaves the user's choice alone.
    std::optional<std::string> surfaceModeFittedDriveID_;
    double surfaceRangeStartPercent_ = 0.0;
    double surfaceRangeEndPercent_ = 100.0;
    bool isSurfacePaused_ = false;
    std::string surfaceStageText_;
    std::optional<SurfaceScanSummary> surfaceSummary_;
    std::optional<std::int64_t> selectedSurfaceCellIndex_;
    bool isReVerifyingBlocks_ = false;
    // Raised only when the studio quits, so that a running re-verification ends with it.
    std::shared_ptr<host::LockedFlag> reVerifyQuitFlag_ = std::make_shared<host::LockedFlag>();
    std::vector<BlockReVerifyResult> blockReVerifyResults_;
    std::optional<vyra::BilingualText> surfaceError_;
    // The job of the latest scan started; re-verified blocks of any other scan are stale.
    std::uint64_t latestSurfaceScanID_ = 0;
    // Whose history the shown scan belongs to.
    std::optional<SurfaceHistoryKeys> shownSurfaceHistoryKeys_;

    SurfaceScanJobs surfaceScans_;
    Scheduler::TaskID liveIOTimer_ = 0;
    Scheduler::TaskID periodicTimer_ = 0;
    Scheduler::TaskID toastClearTask_ = 0;
    Scheduler::TaskID debouncedRefreshTask_ = 0;
    host::NotificationCenter::Observation langObserver_;
    std::set<std::string> notifiedAlertSignatures_;
    bool hasRequestedNotificationAuth_ = false;

    bool pelorinTakesLinks_ = false;
    std::unique_ptr<DesktopAnswerWatch> pelorinHandlerWatch_;

    // Last, so that it is destroyed first: its threads are joined while everything they reach still exists.
    WorkerThreads workers_;
};

}  // namespace drevon::app
