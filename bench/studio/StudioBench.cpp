// How fast the studio starts, and what its live views cost the main thread, in a Release build. The start: the
// program on the eight-drive machine (DREVON_BENCH_MACHINE) under a virtual X server, from its start until its
// window is on the screen, then ended with SIGTERM. Offscreen, in this process: the longest the main thread goes
// without turning its event loop while the open studio window refreshes the eight drives; a surface-scan progress
// update of 512 cells shown and repainted by the heat map; and one 1-Hz live I/O sample arriving from its worker
// and drawn by the oscilloscope of the health tab (on the simulated MacBook Pro, through the real view model; the
// sampling itself runs on a worker and is not timed).

#include <benchmark/benchmark.h>

#include <signal.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "EventLoopTurns.hpp"
#include "DrevonApp/App/QtScheduler.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/DriveTelemetryCardsView.hpp"
#include "DrevonApp/Views/SurfaceHeatMap.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/XvfbDisplay.hpp"
#include "UISupport/X11Client.hpp"
#include "VyraKit/Design/VyraGlassStyle.hpp"

namespace {

using drevon::SurfaceLatencyTier;
using Clock = std::chrono::steady_clock;

void firstWindow(benchmark::State& state) {
    const char* machine = std::getenv("DREVON_BENCH_MACHINE");
    if (machine == nullptr) {
        state.SkipWithError("DREVON_BENCH_MACHINE names no machine folder");
        return;
    }
    const testsupport::XvfbDisplay display(1400, 900);
    testsupport::X11Client screen(display.name());
    testsupport::ProgramOptions options;
    options.machine = std::filesystem::path(machine);
    options.environment = {{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"}};
    const auto program = std::filesystem::path(buildpaths::bundleDir) / "Contents/MacOS/Drevon";
    for (auto _ : state) {
        const auto started = Clock::now();
        testsupport::RunningProgram studio(program, {}, options);
        while (!screen.windowOrigin("Drevon") && !studio.hasEnded()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        ::kill(studio.pid(), SIGTERM);
        studio.finish();
    }
}
BENCHMARK(firstWindow)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);

void refreshStall(benchmark::State& state) {
    const char* machine = std::getenv("DREVON_BENCH_MACHINE");
    if (machine == nullptr) {
        state.SkipWithError("DREVON_BENCH_MACHINE names no machine folder");
        return;
    }
    ::setenv("DREVON_HOST_FIXTURE", machine, 1);
    drevon::app::QtScheduler scheduler;
    drevon::app::RedidIvuzuvViewModel viewModel(scheduler, drevon::app::StudioServices::standard());
    drevon::app::RedidIvuzuvWindowController window(viewModel);
    window.show();
    // Its first paint is the start's cost, not the refresh's.
    turnEventLoopFor(std::chrono::milliseconds(200));
    const auto refresh = [&] {
        return longestStall([&] { viewModel.refreshAllDrives(); }, [&] { return !viewModel.isLoadingDrives(); });
    };
    // The first refresh builds the open tab's dashboard; the ones after it bring the same drives again.
    for (auto _ : state) state.SetIterationTime(std::max({refresh(), refresh(), refresh()}));
    ::unsetenv("DREVON_HOST_FIXTURE");
}
// The goal is for every refresh, so the longest of them counts.
BENCHMARK(refreshStall)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond);

// Every cell changes on every update: the worst case of a scan's progress.
void heatMapProgress(benchmark::State& state) {
    const auto cells = static_cast<std::size_t>(state.range(0));
    drevon::app::SurfaceHeatMap map;
    map.resize(980, drevon::app::SurfaceHeatMap::mapHeight);
    map.show();
    QApplication::processEvents();
    const std::vector<SurfaceLatencyTier> fast(cells, SurfaceLatencyTier::excellent);
    const std::vector<SurfaceLatencyTier> slow(cells, SurfaceLatencyTier::slow);
    bool flip = false;
    for (auto _ : state) {
        map.showCells(flip ? fast : slow, static_cast<std::int64_t>(cells), std::nullopt);
        flip = !flip;
        QApplication::processEvents();
    }
}
BENCHMARK(heatMapProgress)->Arg(512)->Unit(benchmark::kMicrosecond);

void oscilloscopeSample(benchmark::State& state) {
    const auto studio = testsupport::studioOnSimulatedMachine("macbook-pro-nvme");
    drevon::app::DriveTelemetryCardsView cards(*studio->viewModel);
    cards.resize(980, cards.sizeHint().height());
    cards.show();
    studio->viewModel->startLiveIOMonitor();
    studio->scheduler.waitAndRunPosted();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        studio->scheduler.advance(std::chrono::seconds(1));
        studio->viewModel->waitForWork(std::chrono::seconds(1));
        state.ResumeTiming();
        studio->scheduler.waitAndRunPosted();
        QApplication::processEvents();
    }
    studio->viewModel->stopLiveIOMonitor();
}
BENCHMARK(oscilloscopeSample)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    vyra::vyraUseGlassStyle();  // as the program
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
