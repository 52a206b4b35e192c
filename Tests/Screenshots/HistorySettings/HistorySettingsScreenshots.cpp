// The history and settings tabs on the studio's ground. The history tab on every simulated machine after a month
// of recorded health snapshots and a few saved surface scans, with a finished audit, and while an audit runs; the
// same tab on a machine without history and on one without drives; and the settings tab, with and without
// smartctl, and its version view with the bundle's release log. At the studio's narrowest tab width and at its
// default width.
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Clock.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraVersionAndLogsView.hpp"
#include "VyraKit/System/VyraReleaseLogReader.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using namespace std::chrono_literals;
using testsupport::SimulatedStudio;
using vyra::VyraLanguage;

constexpr int narrowWidth = 760;
constexpr int defaultWidth = 1020;
constexpr int windowHeight = 640;
constexpr int snapshotsPerDrive = 36;

// Three snapshots a day over twelve days: the temperature follows the day, the weakest drives lose health and
// gain bad sectors.
void recordHistory(const std::vector<DriveDiagnosticReport>& reports) {
    host::ManualClock clock(std::chrono::system_clock::now() - 13 * 24h);
    HealthHistoryStore store(std::nullopt, 500, clock);
    static_cast<void>(store.clearAll());
    for (int step = 0; step < snapshotsPerDrive; ++step) {
        auto changed = reports;
        for (auto& report : changed) {
            if (report.temperatureCelsius) {
                *report.temperatureCelsius += std::lround(6 * std::sin(step * 2.1) - 3);
            }
            if (report.healthScore && *report.healthScore < 75) {
                *report.healthScore += (snapshotsPerDrive - step) / 6;
                report.mediaAndBadSectorCount -= std::min<std::uint64_t>(report.mediaAndBadSectorCount,
                                                                         (snapshotsPerDrive - step) / 8);
            }
        }
        static_cast<void>(store.record(changed, 0));
        clock.advance(8h);
    }
}

SurfaceScanSummary finishedScan(const DriveDiagnosticReport& report, SurfaceScanMode mode, double throughput,
                                double p99, std::int64_t badBlocks, std::chrono::hours age) {
    SurfaceScanSummary summary;
    summary.targetDisplayName = report.displayName();
    summary.mode = mode;
    summary.isCompleted = true;
    summary.scannedBytes = 4'000'000'000ULL + static_cast<std::uint64_t>(age.count()) * 97'000'000ULL;
    summary.completedCells = 256;
    summary.badBlockCount = badBlocks;
    summary.p99LatencyMs = p99;
    summary.avgThroughputMBps = throughput;
    summary.scannedAt = std::chrono::system_clock::now() - age;
    return summary;
}

void recordScans(const std::vector<DriveDiagnosticReport>& reports) {
    SurfaceScanHistoryStore store(std::nullopt, 50);
    static_cast<void>(store.clearAll());
    const std::array modes{SurfaceScanMode::volumeFiles, SurfaceScanMode::quickZones, SurfaceScanMode::butterflySeek};
    int index = 0;
    for (const auto& report : reports) {
        const bool weak = report.healthScore.value_or(100) < 75;
        for (int scan = 0; scan < 2; ++scan, ++index) {
            const auto summary = finishedScan(report, modes[static_cast<std::size_t>(index) % modes.size()],
                                              weak ? 38.5 : 1450.0 - 120 * scan, weak ? 212.4 : 3.6 + scan,
                                              weak ? 3 + scan : 0, std::chrono::hours(400 - 30 * index));
            static_cast<void>(store.append(summary, DriveBaselineSnapshot::stableDriveKey(report), report.id));
        }
    }
}

// The machine's studio with a stored history behind it and the audit run once.
std::unique_ptr<SimulatedStudio> studioWithHistory(const std::string& machine) {
    {
        const auto first = testsupport::studioOnSimulatedMachine(machine);
        recordHistory(first->viewModel->driveReports());
        recordScans(first->viewModel->driveReports());
    }
    auto studio = testsupport::studioOnSimulatedMachine(machine);
    studio->viewModel->runFullSystemAudit();
    studio->runUntil([&] { return !studio->viewModel->isRunningFullAudit(); });
    return studio;
}

std::unique_ptr<SimulatedStudio> studioWithoutHistory(const std::string& machine) {
    auto studio = testsupport::studioOnSimulatedMachine(machine);
    studio->viewModel->clearHistory();
    studio->viewModel->clearSurfaceScanHistory();
    return studio;
}

// The machine with its kernel log kept from the user, without history, after one audit: the grade names what it
// did not cover.
std::unique_ptr<SimulatedStudio> studioWithRefusedKernelLog(const testsupport::TempDir& root, const std::string& machine) {
    const auto copy = root / machine;
    std::filesystem::copy(testsupport::machineFolder(machine), copy, std::filesystem::copy_options::recursive);
    std::ofstream(copy / "log" / "refused");
    auto studio = testsupport::studioOnMachineFolder(copy);
    studio->viewModel->clearHistory();
    studio->viewModel->clearSurfaceScanHistory();
    studio->viewModel->runFullSystemAudit();
    studio->runUntil([&] { return !studio->viewModel->isRunningFullAudit(); });
    return studio;
}

// A machine with no drive at all, and no stored history.
class NoDrives final : public DriveInspection {
public:
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings&) const override { return {}; }
    std::optional<std::filesystem::path> locateSmartctl() const override { return std::nullopt; }
};

std::unique_ptr<SimulatedStudio> studioWithoutDrives() {
    auto studio = std::make_unique<SimulatedStudio>();
    auto services = StudioServices::standard();
    services.inspection = std::make_shared<NoDrives>();
    studio->viewModel = std::make_unique<RedidIvuzuvViewModel>(studio->scheduler, services);
    studio->viewModel->clearHistory();
    studio->viewModel->clearSurfaceScanHistory();
    studio->viewModel->refreshAllDrives();
    studio->runUntil([&] { return !studio->viewModel->isLoadingDrives(); });
    return studio;
}

template <class Tab>
testsupport::WidgetFactory tabOnGround(RedidIvuzuvViewModel& viewModel) {
    return [&viewModel] {
        viewModel.setLanguage(VyraLanguage::current());
        auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepEmerald);
        auto* layout = new QVBoxLayout(ground.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Tab(viewModel));
        return std::unique_ptr<QWidget>(std::move(ground));
    };
}

void shoot(const std::string& name, const testsupport::WidgetFactory& factory, int width, int height) {
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            testsupport::writeScreenshot({.area = "history-settings",
                                          .name = name + "-" + std::to_string(width),
                                          .size = QSize(width, height),
                                          .scale = 1,
                                          .language = language,
                                          .dark = dark},
                                         factory);
        }
    }
}

// The settings tab's version view as the program shows it, with the bundle's own release log: the shots of the tab
// run outside the bundle, where the view finds no release.
testsupport::WidgetFactory versionViewWithBundledReleases(RedidIvuzuvViewModel& viewModel) {
    return [&viewModel] {
        auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepEmerald);
        auto* layout = new QVBoxLayout(ground.get());
        layout->setContentsMargins(20, 20, 20, 20);
        const auto releases = vyra::VyraReleaseLogReader::load(
            std::filesystem::path(buildpaths::bundleDir) / "Contents" / "Resources" / "release-log.jsonl", "Drevon");
        auto* view = new vyra::VyraVersionAndLogsView(
            "Drevon", vyra::VyraAppVersion{"1.0.0", "100"}, viewModel.logger(), vyra::VyraProductPalette::deepEmerald,
            VyraLanguage::current(), {}, {}, [releases](const std::string&) { return releases; });
        view->setFixedWidth(320);
        layout->addWidget(view, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        return std::unique_ptr<QWidget>(std::move(ground));
    };
}

void shootAll() {
    for (const auto& machine : testsupport::simulatedMachineNames()) {
        auto studio = studioWithHistory(machine);
        const auto factory = tabOnGround<HistoryAndReportsView>(*studio->viewModel);
        // Tall enough for every card; the window's own height shows its top.
        shoot("history-" + machine + "-full", factory, narrowWidth, 2600);
        shoot("history-" + machine, factory, defaultWidth, windowHeight);
    }
    const auto machine = testsupport::simulatedMachineNames().front();
    auto empty = studioWithoutHistory(machine);
    // The audit's result is not let in until the shots of it running are taken.
    empty->viewModel->runFullSystemAudit();
    shoot("history-audit-running", tabOnGround<HistoryAndReportsView>(*empty->viewModel), narrowWidth, windowHeight);
    empty->runUntil([&] { return !empty->viewModel->isRunningFullAudit(); });
    shoot("history-empty", tabOnGround<HistoryAndReportsView>(*empty->viewModel), narrowWidth, windowHeight);
    // A few lines of the runtime log, so its rows show in the narrow version and logs view.
    const auto logger = empty->viewModel->logger();
    logger->log(vyra::VyraLogLevel::info, "refresh", "Inspected 3 drives in 0.42 s.");
    logger->log(vyra::VyraLogLevel::warn, "surface", "Surface scan of /dev/rdisk2 stopped by the user at 81 of 256 cells.");
    logger->log(vyra::VyraLogLevel::error, "audit", "Full storage audit failed: storage registry unreadable");
    logger->log(vyra::VyraLogLevel::info, "lifecycle", "Studio started on /dev/vda (disk0) with 7 drives.");
    shoot("settings", tabOnGround<SmartSettingsView>(*empty->viewModel), narrowWidth, 1100);
    shoot("settings-version-view", versionViewWithBundledReleases(*empty->viewModel), 360, 1000);
    auto bare = studioWithoutDrives();
    shoot("history-no-drives", tabOnGround<HistoryAndReportsView>(*bare->viewModel), narrowWidth, windowHeight);
    // Without smartctl the settings offer to copy its install command.
    shoot("settings-without-smartctl", tabOnGround<SmartSettingsView>(*bare->viewModel), narrowWidth, windowHeight);
    shoot("settings", tabOnGround<SmartSettingsView>(*empty->viewModel), defaultWidth, windowHeight);
    const testsupport::TempDir root("drevon-audit-shots");
    auto unreadLog = studioWithRefusedKernelLog(root, machine);
    shoot("history-audit-not-covering", tabOnGround<HistoryAndReportsView>(*unreadLog->viewModel), narrowWidth,
          windowHeight);
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("history-settings", shootAll); }
