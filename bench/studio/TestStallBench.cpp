// The longest stall of the main thread while each test of the integrity bench, and a surface scan, runs through the
// view model with the studio window open on that test's tab: on a folder of this bench's work folder (a few files
// to read, room to write), on the simulated machine's own drive for the self-test and first aid, and on an image
// file for the scan. Small sizes keep each run to a second or a few.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>

#include "BenchFiles.hpp"
#include "EventLoopTurns.hpp"
#include "OpenStudio.hpp"

namespace {

using drevon::DrevonTab;
using drevon::app::IntegrityBenchState;
using drevon::app::RedidIvuzuvViewModel;

// Speed sample, capacity, consistency and cache-cliff sizes in MiB.
constexpr drevon::app::BenchSizes smallSizes{
    .benchmarkSampleMB = 32, .capacityTestSizeMB = 32, .consistencyTestSizeMB = 32, .slcProfileSizeMB = 64};

// What the tests run on.
struct Scratch {
    ferrow::DiskVolumeInfo volume;
    std::filesystem::path image;
};

// The simulated machine's hard disk volume, which first aid verifies through the machine's disk utility.
ferrow::DiskVolumeInfo firstAidVolume() {
    ferrow::DiskVolumeInfo volume;
    volume.id = "disk1s2";
    volume.wholeDiskID = "disk1";
    volume.name = "Archive";
    return volume;
}

struct RunningTest {
    const char* name;
    DrevonTab tab;
    std::function<void(RedidIvuzuvViewModel&, const Scratch&)> start;
    std::function<bool(const RedidIvuzuvViewModel&)> running;
};

std::function<bool(const RedidIvuzuvViewModel&)> busyWhile(bool IntegrityBenchState::*busy) {
    return [busy](const RedidIvuzuvViewModel& viewModel) { return viewModel.integrityBench().*busy; };
}

using VolumeTest = void (RedidIvuzuvViewModel::*)(const ferrow::DiskVolumeInfo&);
std::function<void(RedidIvuzuvViewModel&, const Scratch&)> onScratchVolume(VolumeTest test) {
    return [test](RedidIvuzuvViewModel& viewModel, const Scratch& scratch) { (viewModel.*test)(scratch.volume); };
}

const RunningTest runningTests[] = {
    {"selfTest", DrevonTab::integrityAndStress,
     [](RedidIvuzuvViewModel& viewModel, const Scratch&) { viewModel.runSelfTest(drevon::SmartSelfTestKind::short_); },
     busyWhile(&IntegrityBenchState::isRunningSelfTest)},
    {"firstAid", DrevonTab::integrityAndStress,
     [](RedidIvuzuvViewModel& viewModel, const Scratch&) { viewModel.runVolumeVerify(firstAidVolume()); },
     busyWhile(&IntegrityBenchState::isVerifyingVolume)},
    {"consistency", DrevonTab::integrityAndStress, onScratchVolume(&RedidIvuzuvViewModel::runDataConsistencyCheck),
     busyWhile(&IntegrityBenchState::isCheckingConsistency)},
    {"capacity", DrevonTab::integrityAndStress, onScratchVolume(&RedidIvuzuvViewModel::runCapacityIntegrityTest),
     busyWhile(&IntegrityBenchState::isVerifyingCapacity)},
    {"speedThermal", DrevonTab::integrityAndStress,
     onScratchVolume(&RedidIvuzuvViewModel::runThermalStressBenchmark), busyWhile(&IntegrityBenchState::isRunningBenchmark)},
    {"seekProfile", DrevonTab::integrityAndStress, onScratchVolume(&RedidIvuzuvViewModel::runRandomSeekProfile),
     busyWhile(&IntegrityBenchState::isProfilingRandomSeek)},
    {"cacheCliff", DrevonTab::integrityAndStress, onScratchVolume(&RedidIvuzuvViewModel::runSustainedCacheProfile),
     busyWhile(&IntegrityBenchState::isProfilingSLCCache)},
    {"surfaceScan", DrevonTab::surfaceScan,
     [](RedidIvuzuvViewModel& viewModel, const Scratch& scratch) {
         viewModel.setSurfaceCustomPath(scratch.image.string());
         viewModel.setSurfaceScanMode(drevon::SurfaceScanMode::fullLinear);
         viewModel.startSurfaceScan();
     },
     [](const RedidIvuzuvViewModel& viewModel) { return viewModel.isSurfaceScanning(); }},
};

void testStall(benchmark::State& state, const RunningTest* test) {
    const auto machine = benchFolder(state, "DREVON_BENCH_MACHINE");
    const auto work = benchFolder(state, "DREVON_BENCH_WORK");
    if (!machine || !work) return;
    const Scratch scratch{scratchVolume(*work), surfaceImage(*work)};
    OpenStudio studio(*machine);
    auto& viewModel = studio.viewModel();
    viewModel.setLanguage(vyra::VyraLanguage::en);
    viewModel.setBenchSizes(smallSizes);
    studio.showTab(test->tab);
    // The outcome the test told, so a test that could not run shows.
    std::string outcome;
    QObject::connect(&viewModel, &RedidIvuzuvViewModel::toastChanged, [&] {
        if (viewModel.toastMessage()) outcome = *viewModel.toastMessage();
    });
    for (auto _ : state) {
        state.SetIterationTime(longestStall([&] { test->start(viewModel, scratch); },
                                            [&] { return !test->running(viewModel); }));
    }
    state.SetLabel(outcome);
}

const bool registered = [] {
    for (const auto& test : runningTests) {
        benchmark::RegisterBenchmark((std::string("testStall/") + test.name).c_str(), testStall, &test)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->ComputeStatistics("max", longestOf)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
