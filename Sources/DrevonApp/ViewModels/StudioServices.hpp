#pragma once
// Everything the studio's view model works with beyond its own state: the drive engines and stores, and the
// desktop services. The program uses the real ones; tests hand in fakes and stores over their own folders.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonApp/App/DesktopNotifier.hpp"
#include "DrevonApp/App/StudioDesktop.hpp"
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
#include "VyraKit/System/VyraAppLogger.hpp"
#include "VyraKit/System/VyraLoginItemService.hpp"

namespace drevon::app {

// Reads every physical drive; slow, called on a worker thread.
class DriveInspection {
public:
    virtual ~DriveInspection() = default;
    virtual std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings& settings) const = 0;
    virtual std::optional<std::filesystem::path> locateSmartctl() const = 0;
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
    // The real ones: this machine's surface scanner and Qt's modal questions.
    std::shared_ptr<SurfaceScanEngine> surfaceScanner;
    std::shared_ptr<UserConfirmation> confirmation;

    // This machine's engines, the stores of the shared data folder over the standard user defaults, the session
    // bus's notifications, the Qt desktop, the desktop's autostart entry and the log of "Drevon".
    static StudioServices standard();
};

}  // namespace drevon::app
