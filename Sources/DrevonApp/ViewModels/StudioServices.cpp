/*
 * Puts the drive engines behind the interfaces the view model works with and assembles the
 * complete set of services for the running program. The adapters sit in an unnamed namespace, so
 * other code reaches them only through the shared pointers standard() fills in. Each one owns its
 * engine by value and forwards to it, which ties the engine's life to the last holder of its
 * service.
 */
#include "DrevonApp/ViewModels/StudioServices.hpp"

#include "DrevonApp/App/FreedesktopNotifier.hpp"
#include "DrevonApp/App/QtStudioDesktop.hpp"
#include "DrevonApp/App/QtUserConfirmation.hpp"
#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "DrevonCore/Engine/LiveDriveTelemetryMonitor.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"
#include "VyraKit/System/VyraMimeDefaults.hpp"
#include "VyraKit/System/XdgAutostartLoginItem.hpp"

namespace drevon::app {

// Defined in the interface rather than left pure, so an implementation that does not override it,
// EngineInspection among them, takes the name from the host layer.
std::string DriveInspection::shownDevicePath(const std::string& bsdName) const {
    return host::shownDevicePath(bsdName);
}

namespace {

// Both limits go into the stores built by standard(); a store constructed elsewhere brings its
// own.
constexpr std::int64_t maxHistorySnapshots = 500;
constexpr std::int64_t maxSurfaceRecords = 50;

class EngineInspection final : public DriveInspection {
public:
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings& settings) const override {
        return engine_.inspectAllDrives(settings);
    }
    std::optional<std::filesystem::path> locateSmartctl() const override {
        const auto smartctl = SmartDiagnosticsEngine::locateSmartctl();
        // A missing smartctl stays empty and skips the lookup. The explicit optional gives both
        // branches of the conditional a common type.
        return smartctl ? std::optional(host::toolBehindStandIn(*smartctl)) : std::nullopt;
    }

private:
    SmartDiagnosticsEngine engine_;
};

// The calls are not const because the monitor keeps state between them. Holders of the same
// pointer share that state, so one caller's reset() or sample also changes what the next caller
// measures from.
class MonitorSampler final : public LiveIOSampler {
public:
    void reset() override { monitor_.reset(); }
    std::optional<LiveDriveIOSample> sampleDelta(std::string_view bsdName) override {
        return monitor_.sampleDelta(bsdName);
    }

private:
    LiveDriveTelemetryMonitor monitor_;
};

class AuditEngine final : public StorageAudit {
public:
    // The handler is passed on by reference, so it must stay alive until the audit returns.
    SystemStorageAuditReport runFullAudit(const SmartMonitorSettings& settings, std::int64_t includeKernelLogHours,
                                          const SystemStorageAuditEngine::StageHandler& onStageUpdate) const override {
        return engine_.runFullAudit(settings, includeKernelLogHours, onStageUpdate);
    }

private:
    SystemStorageAuditEngine engine_;
};

class ProcessWriters final : public DiskWriterSource {
public:
    std::vector<ProcessDiskIOItem> topDiskWriters(std::int64_t limit, std::uint64_t minTotalBytes) const override {
        return inspector_.topDiskWriters(limit, minTotalBytes);
    }
    std::vector<DiskIOProcessInspector::OthersWritesDiscarded> othersWritesDiscarded(
        std::uint64_t minBytes) const override {
        return inspector_.othersWritesDiscarded(minBytes);
    }
    bool seesEveryUser() const override { return inspector_.seesEveryUser(); }

private:
    DiskIOProcessInspector inspector_;
};

}  // namespace

// The designated initializers must keep the order in which StudioServices declares its fields, so
// a field moved there has to move here too. A pointer field left out would be null without a
// compile error. The workspace pointer is set but has a use count of zero, so a weak_ptr made from
// it would count as expired.
StudioServices StudioServices::standard() {
    return {
        .inspection = std::make_shared<EngineInspection>(),
        .liveIOMonitor = std::make_shared<MonitorSampler>(),
        .processIOInspector = std::make_shared<ProcessWriters>(),
        .historyStore = std::make_shared<HealthHistoryStore>(std::nullopt, maxHistorySnapshots),
        .surfaceHistoryStore = std::make_shared<SurfaceScanHistoryStore>(std::nullopt, maxSurfaceRecords),
        .baselineStore = std::make_shared<DriveBaselineStore>(),
        .labelStore = std::make_shared<DriveLabelStore>(),
        .settingsStore = std::make_shared<SmartSettingsStore>(host::UserDefaults::standard()),
        .notifier = std::make_shared<FreedesktopNotifier>(),
        .desktop = std::make_shared<QtStudioDesktop>(),
        .loginItem = std::make_shared<vyra::XdgAutostartLoginItem>(vyra::XdgAutostartLoginItem::mainApp()),
        .logger = vyra::VyraAppLogger::shared("Drevon"),
        .bench = IntegrityBenchEngines::standard(),
        .forensics = StorageForensics::standard(),
        .systemAuditEngine = std::make_shared<AuditEngine>(),
        .tools = vyra::ExternalToolRunner::system(),
        // The system's workspace lives as long as the process: shared without an owner.
        .workspace = std::shared_ptr<vyra::VyraWorkspace>(std::shared_ptr<void>(), &vyra::VyraWorkspace::system()),
        .surfaceScanner = std::make_shared<LatencySurfaceScanEngine>(),
        .confirmation = std::make_shared<QtUserConfirmation>(),
        .pelorinHandlerLookup = desktopTakesPelorinLinks,
        .pelorinHandlerFolders = vyra::vyraMimeDefaultsFolders(vyra::VyraDesktopToolEnvironment::current()),
    };
}

}  // namespace drevon::app
