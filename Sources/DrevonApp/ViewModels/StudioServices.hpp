#pragma once
// Everything the studio's view model works with beyond its own state: the drive engines and stores, and the
// desktop services. The program uses the real ones; tests hand in fakes and stores over their own folders.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonApp/App/DesktopNotifier.hpp"
#include "DrevonApp/App/StudioDesktop.hpp"
#include "DrevonApp/ViewModels/BenchEngines.hpp"
#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "DrevonApp/App/UserConfirmation.hpp"
#include "DrevonApp/ViewModels/SurfaceScanEngine.hpp"
#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SmartSettingsStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "VyraKit/System/ExternalToolRunner.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"
#include "VyraKit/System/VyraLoginItemService.hpp"
#include "VyraKit/System/VyraWorkspace.hpp"

namespace drevon::app {

// Reads every physical drive; slow, called on a worker thread.
class DriveInspection {
public:
    virtual ~DriveInspection() = default;
    virtual std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings& settings) const = 0;
    virtual std::optional<std::filesystem::path> locateSmartctl() const = 0;
    // A drive as messages name it: its device node with the identifier beside it ("/dev/sdb (disk4)"), the node
    // it had once it has left.
    virtual std::string shownDevicePath(const std::string& bsdName) const;
};

// Live I/O rates of one disk since its previous sample; safe from any thread.
class LiveIOSampler {
public:
    virtual ~LiveIOSampler() = default;
    virtual void reset() = 0;
    virtual std::optional<LiveDriveIOSample> sampleDelta(std::string_view bsdName) = 0;
};

// The processes that wrote most to storage.
class DiskWriterSource {
public:
    virtual ~DiskWriterSource() = default;
    virtual std::vector<ProcessDiskIOItem> topDiskWriters(std::int64_t limit, std::uint64_t minTotalBytes) const = 0;
    // The processes that deleted `minBytes` or more of what others wrote before it reached the disk, most first.
    virtual std::vector<DiskIOProcessInspector::OthersWritesDiscarded> othersWritesDiscarded(
        std::uint64_t minBytes) const = 0;
    // False when the system shows only the caller's own processes' usage.
    virtual bool seesEveryUser() const = 0;
};

// The whole machine's storage audit; slow, called on a worker thread.
class StorageAudit {
public:
    virtual ~StorageAudit() = default;
    virtual SystemStorageAuditReport runFullAudit(const SmartMonitorSettings& settings,
                                                  std::int64_t includeKernelLogHours,
                                                  const SystemStorageAuditEngine::StageHandler& onStageUpdate) const = 0;
};

struct StudioServices {
    std::shared_ptr<DriveInspection> inspection;
    std::shared_ptr<LiveIOSampler> liveIOMonitor;
    std::shared_ptr<DiskWriterSource> processIOInspector;
    std::shared_ptr<HealthHistoryStore> historyStore;
    std::shared_ptr<SurfaceScanHistoryStore> surfaceHistoryStore;
    std::shared_ptr<DriveBaselineStore> baselineStore;
    std::shared_ptr<DriveLabelStore> labelStore;
    std::shared_ptr<SmartSettingsStore> settingsStore;
    std::shared_ptr<DesktopNotifier> notifier;
    std::shared_ptr<StudioDesktop> desktop;
    std::shared_ptr<vyra::VyraLoginItemService> loginItem;
    std::shared_ptr<vyra::VyraAppLogger> logger;
    std::shared_ptr<IntegrityBenchEngines> bench;
    std::shared_ptr<StorageForensics> forensics;
    std::shared_ptr<StorageAudit> systemAuditEngine;
    // Runs the disk utility for ejects and lsof for the eject-blocker inspection.
    std::shared_ptr<const vyra::ExternalToolRunner> tools;
    // Where the suite's rescue application is found running or started.
    std::shared_ptr<vyra::VyraWorkspace> workspace;
    std::shared_ptr<SurfaceScanEngine> surfaceScanner;
    std::shared_ptr<UserConfirmation> confirmation;
    // Whether an application of this desktop takes pelorin:// links, asked off the main thread, again whenever one
    // of `pelorinHandlerFolders` changes. With none, nothing is asked and no application is taken to take them.
    std::function<bool()> pelorinHandlerLookup;
    std::vector<std::filesystem::path> pelorinHandlerFolders;

    // This machine's engines, the stores of the shared data folder over the standard user defaults, the session
    // bus's notifications, the Qt desktop, the desktop's autostart entry, the log of "Drevon", the bench's and the
    // forensic scans' engines, the audit engine, the process runner, the desktop's running applications, the
    // surface scanner and Qt's modal questions.
    static StudioServices standard();
};

}  // namespace drevon::app
