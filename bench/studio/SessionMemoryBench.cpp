// Whether the studio's resident memory grows over a session: an hour of the studio on the eight-drive machine on a
// manual clock, its window open, the live I/O monitor sampling once a second and every drive refreshed every
// 5 minutes (the periodic check), with a surface scan of an image file at minute 20 and its exports and the
// selected drive's reports saved at minute 25. The figure is the growth of the resident size from just after the
// first refresh to the end of the hour; each size is read after malloc_trim(0), so memory freed but kept by the
// allocator does not count.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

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
constexpr double MiB = 1024.0 * 1024.0;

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
    bool openURL(const std::string&) override { return false; }

private:
    std::filesystem::path folder_;
};

double residentMiB() {
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / MiB;
}

// Lets in the workers' results and repaints until no worker runs and nothing more was posted; then deletes what
// was left for deletion, as the next turn of a real event loop would.
void settle(ManualScheduler& scheduler, RedidIvuzuvViewModel& viewModel) {
    for (;;) {
        const bool idle = viewModel.waitForWork(std::chrono::seconds(60));
        const bool ran = scheduler.waitAndRunPosted(std::chrono::milliseconds(0));
        QApplication::processEvents();
        if (idle && !ran) break;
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
        const double first = residentMiB();
        const auto started = std::chrono::steady_clock::now();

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
        }
        const double last = residentMiB();
        // The time the simulated hour took.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        state.counters["firstMiB"] = first;
        state.counters["lastMiB"] = last;
        state.counters["growthPercent"] = 100 * (last / first - 1);
        state.counters["refreshes"] = refreshes;
        viewModel.stopLiveIOMonitor();
    }
    ::unsetenv(fixtureVariable.c_str());
    std::filesystem::remove_all(exports);
}
BENCHMARK(sessionMemory)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace
