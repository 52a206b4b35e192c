// Whether the studio's resident memory grows over a session: an hour of the studio on the eight-drive machine on a
// manual clock, its window open, the live I/O monitor sampling once a second and every drive refreshed every
// 5 minutes (the periodic check), with a surface scan of an image file at minute 20 and its exports and the
// selected drive's reports saved at minute 25. The figure is the growth of the resident size from just after the
// first refresh to the end of the hour (VmRSS); each size is read after malloc_trim(0), so memory freed but kept by
// the allocator does not count. Beside it: the size just after the scan's exports, and the anonymous part of both.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <QAbstractEventDispatcher>
#include <QApplication>

#include "BenchFiles.hpp"
#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "OpenStudio.hpp"

namespace {

using drevon::app::ManualScheduler;
using drevon::app::RedidIvuzuvViewModel;
using Minutes = std::chrono::minutes;

constexpr auto session = Minutes(60);
constexpr auto scanAt = Minutes(20);
constexpr auto exportsAt = Minutes(25);

// Every save dialog answers with the suggested name in one folder; nothing else reaches a desktop.
class SaveIntoFolder final : public drevon::app::StudioDesktop {
public:
    explicit SaveIntoFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::optional<std::filesystem::path> chooseSaveLocation(const std::string& suggestedName,
                                                            drevon::app::SaveFileType) override {
        return folder_ / suggestedName;
    }
    std::optional<std::filesystem::path> chooseFileOrFolder(const std::string&) override { return std::nullopt; }
    void copyText(const std::string&) override {}
    void revealFile(const std::filesystem::path&) override {}
    void openFile(const std::filesystem::path&) override {}
    void openURL(const std::string&, std::function<void(bool)> answer) override { answer(false); }

private:
    std::filesystem::path folder_;
};

// The resident size in MiB, and the part of it that is anonymous memory (the heap, stacks, images): the rest is
// pages of the program's files and libraries mapped in as the code that uses them first runs.
struct Resident {
    double total = 0;
    double anonymous = 0;
};

Resident resident() {
    ::malloc_trim(0);
    std::ifstream status("/proc/self/status");
    Resident size;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        double kibibytes = 0;
        fields >> key >> kibibytes;
        if (key == "VmRSS:") size.total = kibibytes / 1024;
        if (key == "RssAnon:") size.anonymous = kibibytes / 1024;
    }
    return size;
}

// Lets in the workers' results, repaints and the window's idle-time work until no worker runs and nothing more
// was posted or is due; then deletes what was left for deletion, as the next turn of a real event loop would.
void settle(ManualScheduler& scheduler, RedidIvuzuvViewModel& viewModel) {
    for (;;) {
        const bool idle = viewModel.waitForWork(std::chrono::seconds(60));
        const bool ran = scheduler.waitAndRunPosted(std::chrono::milliseconds(0));
        bool turned = false;
        while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) turned = true;
        if (idle && !ran && !turned) break;
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void sessionMemory(benchmark::State& state) {
    const auto machine = benchFolder(state, "DREVON_BENCH_MACHINE");
    const auto work = benchFolder(state, "DREVON_BENCH_WORK");
    if (!machine || !work) return;
    const auto image = surfaceImage(*work);
    const auto exports = *work / "exports";
    std::filesystem::create_directories(exports);
    const std::string fixtureVariable(host::kHostFixtureVariable);
    ::setenv(fixtureVariable.c_str(), machine->c_str(), 1);
    for (auto _ : state) {
        ManualScheduler scheduler;
        auto services = drevon::app::StudioServices::standard();
        services.desktop = std::make_shared<SaveIntoFolder>(exports);
        RedidIvuzuvViewModel viewModel(scheduler, std::move(services));
        drevon::app::RedidIvuzuvWindowController window(viewModel);
        window.show();
        int refreshes = 0;
        QObject::connect(&viewModel, &RedidIvuzuvViewModel::loadingDrivesChanged, [&] {
            if (!viewModel.isLoadingDrives()) ++refreshes;
        });
        auto settings = viewModel.settings();
        settings.enablePeriodicCheck = true;
        settings.periodicIntervalMinutes = 5;
        viewModel.setSettings(settings);
        viewModel.saveSettings();
        viewModel.refreshAllDrives();
        settle(scheduler, viewModel);
        const auto first = resident();
        const auto started = std::chrono::steady_clock::now();
        Resident afterScan;

        viewModel.startLiveIOMonitor();
        settle(scheduler, viewModel);
        for (auto elapsed = std::chrono::seconds(0); elapsed < session; elapsed += std::chrono::seconds(1)) {
            if (elapsed == scanAt) {
                viewModel.setActiveTab(drevon::DrevonTab::surfaceScan);
                viewModel.setSurfaceCustomPath(image.string());
                viewModel.setSurfaceScanMode(drevon::SurfaceScanMode::fullLinear);
                viewModel.startSurfaceScan();
            }
            if (elapsed == exportsAt) {
                viewModel.exportSurfaceCSV();
                viewModel.exportSurfaceDDRescueMapfile();
                viewModel.setActiveTab(drevon::DrevonTab::healthOverview);
                viewModel.exportHTMLReport();
                viewModel.exportJSONReport();
            }
            scheduler.advance(std::chrono::seconds(1));
            settle(scheduler, viewModel);
            if (elapsed == exportsAt) afterScan = resident();
        }
        const auto last = resident();
        // The time the simulated hour took.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        state.counters["firstMiB"] = first.total;
        state.counters["lastMiB"] = last.total;
        state.counters["growthPercent"] = 100 * (last.total / first.total - 1);
        // Where the growth is: the scan's first run and its tab, or the refreshes after them.
        state.counters["afterScanMiB"] = afterScan.total;
        state.counters["firstAnonymousMiB"] = first.anonymous;
        state.counters["lastAnonymousMiB"] = last.anonymous;
        state.counters["refreshes"] = refreshes;
        viewModel.stopLiveIOMonitor();
    }
    ::unsetenv(fixtureVariable.c_str());
    std::filesystem::remove_all(exports);
}
BENCHMARK(sessionMemory)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace
