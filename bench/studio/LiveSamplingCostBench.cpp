// What live I/O sampling costs with the window open: the studio on the eight-drive machine, and on this Linux
// machine's own drives, its window open on the health tab and the live I/O monitor sampling the selected drive once
// a second on the real Qt scheduler, for a minute. The figure is the CPU time of the whole process over that minute
// (every thread: the main thread's turns and repaints and the workers' sampling) divided by the wall time, in
// percent of one core.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "EventLoopTurns.hpp"
#include "OpenStudio.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto measured = std::chrono::seconds(60);

double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A minute of sampling in the studio open on `machine` (this machine when none).
void measureLiveSampling(benchmark::State& state, const std::optional<std::filesystem::path>& machine) {
    OpenStudio studio(machine);
    auto& viewModel = studio.viewModel();
    studio.showTab(drevon::DrevonTab::healthOverview);
    viewModel.startLiveIOMonitor();
    // The first samples fill the trace; the minute measures the steady state.
    turnEventLoopFor(std::chrono::seconds(2));
    for (auto _ : state) {
        const auto cpuBefore = processCPUSeconds();
        const auto started = Clock::now();
        turnEventLoopFor(measured);
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        const double cpu = processCPUSeconds() - cpuBefore;
        state.SetIterationTime(wall);
        state.counters["corePercent"] = 100 * cpu / wall;
    }
    // How many samples the trace holds, so a monitor that sampled nothing shows.
    state.counters["samplesShown"] = static_cast<double>(viewModel.liveIOSamples().size());
    viewModel.stopLiveIOMonitor();
}

void liveSamplingCost(benchmark::State& state) {
    if (const auto machine = benchFolder(state, "DREVON_BENCH_MACHINE")) measureLiveSampling(state, machine);
}
BENCHMARK(liveSamplingCost)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

// The same on this machine's own drives, through the Linux host layer: sysfs, the alias store and the disks.
void liveSamplingCostRealHost(benchmark::State& state) { measureLiveSampling(state, std::nullopt); }
BENCHMARK(liveSamplingCostRealHost)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace
