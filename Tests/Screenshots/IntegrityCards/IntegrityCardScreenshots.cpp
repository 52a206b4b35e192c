// The integrity tab's kernel-log radar, speed and thermal, random-seek and cache-cliff cards on simulated machines,
// each idle, running and finished, at the width a tab has in the studio's smallest window. The tests of the bench
// cards answer with fixed results (a real run would measure this machine's disks), and hold while running until
// they are asked to stop, so a running card can be shot.
#include <QVBoxLayout>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/IntegrityProfilerCards.hpp"
#include "DrevonApp/Views/KernelLogRadarCard.hpp"
#include "DrevonApp/Views/ThermalStressCard.hpp"
#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using vyra::VyraLanguage;

// The tab's width in the studio's smallest window.
constexpr int tabWidth = 760;
// onGround puts this margin on all four sides, so at a tab width of 760 the card itself is laid
// out 760 - 2 * 20 = 720 wide.
constexpr int tabPadding = 20;

// The view model is built on a reference to this scheduler. Members are destroyed in reverse
// order, so keep the scheduler declared first: it then outlives the view model.
struct Studio {
    ManualScheduler scheduler;
    std::unique_ptr<RedidIvuzuvViewModel> viewModel;

    // Checks the condition before running anything, so it returns at once when the state is
    // already reached. It also returns when waitAndRunPosted reports false, so coming back is no
    // proof that the condition holds.
    void runUntil(const std::function<bool()>& done) {
        while (!done() && scheduler.waitAndRunPosted()) {
        }
    }
};

// Each test reports one progress halfway, then waits until it is asked to stop and answers its fixed result: a
// healthy drive's, or a troubled one's (throttled, failed reads, no peak temperature). The cache profile's curve
// falls off a cache, or, on a shared disk, swings and then falls to the end no deeper than it swung.
class HeldBench final : public IntegrityBenchEngines {
public:
    // The two flags are not combined in the cache profile: its shared-disk branch returns before
    // the troubled flag is looked at. The thermal and seek results depend on the troubled flag
    // alone.
    HeldBench(bool troubled, bool sharedDisk) : troubled_(troubled), sharedDisk_(sharedDisk) {}

    // The shots of this program start only the benchmark, the seek profile and the cache profile,
    // so this test and the three after it answer at once with an empty result and do not hold.
    SmartSelfTestReport runSelfTest(const DriveDiagnosticReport&, SmartSelfTestKind, const Flag&,
                                    const StageHandler&) override {
        return {};
    }
    VolumeVerifyReport verifyVolume(const std::string&, const std::string&) override { return {}; }
    CapacityVerifyResult runIntegrityVerification(const std::filesystem::path&, const std::string&, std::int64_t,
                                                  const Flag&,
                                                  const ProgressHandler<CapacityVerifyProgress>&) override {
        return {};
    }
    DataConsistencyResult verifyReadConsistency(const std::string&, const std::string&, std::int64_t, const Flag&,
                                                const ProgressHandler<DataConsistencyProgress>&) override {
        return {};
    }

    ThermalStressResult runThermalHealthBenchmark(
        const std::filesystem::path&, const std::string&, const std::optional<std::string>&, std::int64_t,
        const vyra::VyraProcessCancellation* cancellation,
        const ProgressHandler<ferrow::DiskBenchmarkProgress>& onProgress) override {
        // The fraction has to stay above the 0.3 that shootBenchCard waits for, as do the 0.38 and
        // 0.55 of the other two tests; a lower one would not end that wait.
        onProgress(ferrow::DiskBenchmarkProgress(0.46, "Sequential Read (1 MiB)…", "Sıralı Okuma (1 MiB)…", 2841.7));
        // The token is dereferenced at each poll, so the caller has to pass one.
        waitUntil([cancellation] { return cancellation->isCancelled(); });
        ferrow::DiskBenchmarkResult benchmark;
        benchmark.sequentialReadMBps = 2841.7;
        benchmark.sequentialWriteMBps = 1523.6;
        benchmark.random4KReadIOPS = 48210.4;
        benchmark.random4KWriteIOPS = 31877.9;
        if (troubled_) return ThermalStressResult(benchmark, 41, std::nullopt, 71, true);
        return ThermalStressResult(benchmark, 41, 58, 55, false);
    }

    SustainedCacheProfileResult runProfile(const std::filesystem::path&, const std::string& volumeName,
                                           const std::optional<std::string>&, std::int64_t totalMegabytes,
                                           std::int64_t chunkMegabytes, const Flag& shouldCancel,
                                           const ProgressHandler<SustainedCacheProfileProgress>& onProgress) override {
        onProgress(SustainedCacheProfileProgress(0.38, 192, totalMegabytes, 1874.2, 47,
                                                 "Streaming 16 MiB uncached chunks…",
                                                 "16 MiB önbelleksiz parçalar yazılıyor…"));
        waitUntil(shouldCancel);
        // These samples go through the studio's own analysis instead of hand-set figures, so the
        // finished card shows the verdict the profiler really reaches on a swinging curve.
        if (sharedDisk_) {
            // The second sample already drops from 1000 to 400 and the third is back at 1000. The
            // last one ends at 400 too, no lower than that early swing, which is what keeps the
            // final fall from counting as a cliff.
            const std::array<double, 12> speeds{1000, 400, 1000, 500, 400, 1000, 900, 500, 450, 420, 430, 400};
            std::vector<SustainedWriteSample> samples;
            for (std::size_t index = 0; index < speeds.size(); ++index) {
                // A sample is placed at the end of its chunk, hence index + 1: with chunks of 16
                // the twelve samples lie at 16, 32 and so on up to 192.
                samples.emplace_back(static_cast<double>((index + 1) * static_cast<std::size_t>(chunkMegabytes)),
                                     speeds[index], 44);
            }
            // The total is taken from the samples, twelve chunks, and not from the size that was
            // asked for, so it agrees with the last sample's offset.
            return SustainedCacheProfiler::analyzeSamples(volumeName, std::ssize(speeds) * chunkMegabytes, samples, 44,
                                                          45, 14.2, false);
        }
        SustainedCacheProfileResult result;
        result.volumeName = volumeName;
        result.totalMB = totalMegabytes;
        // A fast burst that falls off its cache two fifths of the way in.
        const auto count = std::max<std::int64_t>(totalMegabytes / chunkMegabytes, 2);
        // With a total of 512 and chunks of 16, count is 32 and the boundary 32 * 2 / 5 = 12 in
        // whole numbers. Samples 0 to 11 run between 1900 and 1888, samples 12 to 31 swing between
        // 580 and 660.
        for (std::int64_t index = 0; index < count; ++index) {
            const double speed = index < count * 2 / 5 ? 1900 - 3.0 * static_cast<double>(index % 5)
                                                       : 620 + 40 * std::sin(static_cast<double>(index));
            // The whole-number division warms the drive by one degree every four samples: sample
            // 31 of 32 is at 44 + 7 = 51.
            result.samples.emplace_back(static_cast<double>((index + 1) * chunkMegabytes), speed, 44 + index / 4);
        }
        // These three figures are written by hand and have to follow the curve above: a fall from
        // 1900 to 618 is 1 - 618 / 1900, or 67.5 percent.
        result.peakBurstMBps = 1900;
        result.sustainedTailMBps = 618;
        result.dropPercent = 67.5;
        // Uses the same boundary as the loop, evaluated from left to right: 32 * 2 / 5 = 12 chunks
        // of 16 give 192, the offset of the last fast sample. Reordering the factors would change
        // the rounding.
        result.cacheCliffOffsetMB = static_cast<double>(count * 2 / 5 * chunkMegabytes);
        result.tempStartCelsius = 44;
        result.tempPeakCelsius = 44 + (count - 1) / 4;
        result.throttlingDetected = troubled_;
        // Replaces the peak derived from the samples; the samples keep their own milder
        // temperatures.
        if (troubled_) result.tempPeakCelsius = 79;
        return result;
    }

    RandomSeekProfileResult runSeekProfile(const std::string&, const std::string& targetName,
                                           std::int64_t samplesPerTier, const Flag& shouldCancel,
                                           const ProgressHandler<RandomSeekProfileProgress>& onProgress) override {
        // The total counts four tiers, so it has to follow the number of block sizes listed below.
        onProgress(RandomSeekProfileProgress(0.55, "Timing uncached 64 KiB random reads…",
                                             "Önbelleksiz 64 KiB rastgele okumalar ölçülüyor…", 88, 4 * samplesPerTier,
                                             0.412));
        waitUntil(shouldCancel);
        RandomSeekProfileResult result;
        result.targetName = targetName;
        const std::array<std::pair<std::int64_t, const char*>, 4> sizes{
            {{4096, "4 KiB"}, {65536, "64 KiB"}, {262144, "256 KiB"}, {1048576, "1 MiB"}}};
        // Runs on across the tiers, so no two points of the scatter share an id.
        std::int64_t id = 0;
        for (const auto& [bytes, label] : sizes) {
            // Latency grows with the block size, from about 0.084 ms at 4 KiB to 0.98 ms at 1 MiB.
            const double base = 0.08 + static_cast<double>(bytes) / 1048576.0 * 0.9;
            RandomSeekTierSample tier;
            tier.blockSizeBytes = bytes;
            tier.blockSizeLabel = label;
            tier.samplesCount = samplesPerTier;
            tier.avgMs = base;
            tier.p99Ms = base * 2.6;
            // One read at a time, so a second holds 1000 / base reads. At 1 MiB that is about 1020
            // reads and 1070 MB/s, at 4 KiB about 11974 reads and only 49 MB/s.
            tier.iops = 1000 / base;
            tier.throughputMBps = static_cast<double>(bytes) * tier.iops / 1e6;
            result.tiers.push_back(tier);
            for (std::int64_t sample = 0; sample < samplesPerTier; ++sample) {
                // Scatters the points over 0 to 1 by arithmetic instead of a random generator, so
                // repeated runs draw the same picture. The block size shifts the sequence from
                // tier to tier.
                const double spread = std::fmod(static_cast<double>(sample * 37 + bytes / 4096) * 0.618, 1.0);
                // Points lie between 0.7 and 1.3 times the base. Samples 0, 29, 58 and so on get
                // four times the base on top, which gives the plot its outliers; sample 0 is at
                // 4.7 times the base.
                const double latency = base * (0.7 + 0.6 * std::fmod(static_cast<double>(sample) * 0.37, 1.0)) +
                                       (sample % 29 == 0 ? base * 4 : 0);
                result.scatterPoints.emplace_back(id++, spread, latency, label);
            }
        }
        if (troubled_) result.readErrors = 3;
        return result;
    }

private:
    // Both flags are set before the bench is handed to the view model and are only read
    // afterwards, so a test running beside the shots needs no lock for them.
    bool troubled_;
    bool sharedDisk_;

    // Bounded, so a shot that forgets to stop a test cannot hang the program.
    static void waitUntil(const std::function<bool()>& done) {
        // A steady clock keeps the limit independent of changes to the system time. Once it has
        // passed, the test answers its fixed result just as if it had been stopped, so the shots
        // of a running card have to fit into these 30 seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// Points the whole process at the machine folder before the services are made and the drives read.
// The variable stays set after the return, and the next call overwrites it. On return the drives
// have been loaded, which the callers rely on when they ask for a volume.
std::unique_ptr<Studio> studioOn(const std::filesystem::path& machineFolder, bool troubledBench = false,
                                 bool sharedDisk = false) {
    ::setenv(std::string(host::kHostFixtureVariable).c_str(), machineFolder.c_str(), 1);
    auto studio = std::make_unique<Studio>();
    auto services = StudioServices::standard();
    // The bench has to be replaced before the view model is built from these services; otherwise
    // the standard bench would measure this machine's disks.
    services.bench = std::make_shared<HeldBench>(troubledBench, sharedDisk);
    studio->viewModel = std::make_unique<RedidIvuzuvViewModel>(studio->scheduler, services);
    studio->viewModel->refreshAllDrives();
    studio->runUntil([&] { return !studio->viewModel->isLoadingDrives(); });
    return studio;
}

using CardFactory = std::function<QWidget*(RedidIvuzuvViewModel&)>;

// The card on the studio's ground, padded as the tab pads it, in the current language.
std::unique_ptr<QWidget> onGround(RedidIvuzuvViewModel& viewModel, const CardFactory& makeCard) {
    // Done anew for each widget, because shoot changes the current language between calls on the
    // same view model.
    viewModel.setLanguage(VyraLanguage::current());
    auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepCyan);
    auto* column = new QVBoxLayout(ground.get());
    column->setContentsMargins(tabPadding, tabPadding, tabPadding, tabPadding);
    // The layout gives the card to the ground as its parent, so makeCard returns a plain pointer
    // and deleting the ground deletes the card.
    column->addWidget(makeCard(viewModel));
    // Takes up the spare height when the picture is taller than the card, so the card stays at the
    // top unstretched.
    column->addStretch(1);
    return ground;
}

// English and Turkish, light and dark, as tall as the card is at the tab's width.
void shoot(const std::string& name, RedidIvuzuvViewModel& viewModel, const CardFactory& makeCard) {
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            // Has to come before the probe: onGround reads the current language, and the texts of
            // the two languages can wrap to different heights.
            VyraLanguage::setCurrent(language);
            const auto probe = onGround(viewModel, makeCard);
            // The layout's height includes its margins, so the padding is not added again. The
            // probe serves only for measuring; the picture is taken of a fresh widget.
            const int height = probe->layout()->totalHeightForWidth(tabWidth);
            testsupport::writeScreenshot(
                {"integrity-cards", name, QSize(tabWidth, std::max(height, 120)), 1, language, dark},
                [&] { return onGround(viewModel, makeCard); });
        }
    }
}

// The steps on the first machine build on each other: the panic search comes alone, then the log
// scan, then a second scan over the findings left by the first. A running state can be shot
// because shoot does not run the scheduler's posted work, so the result waits for the next
// runUntil.
void shootKernelLogRadar() {
    const CardFactory card = [](RedidIvuzuvViewModel& viewModel) { return new KernelLogRadarCard(viewModel); };
    {
        auto studio = studioOn(testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd"));
        shoot("kernel-log-idle", *studio->viewModel, card);
        studio->viewModel->scanStoragePanics(30);
        shoot("kernel-log-panic-search-running", *studio->viewModel, card);
        studio->runUntil([&] { return !studio->viewModel->storageForensics().isScanningPanics; });
        shoot("kernel-log-panics-only-found", *studio->viewModel, card);
        studio->viewModel->setKernelLogHours(24);
        studio->viewModel->scanKernelDiskLogs();
        studio->runUntil([&] { return !studio->viewModel->storageForensics().isScanningKernelLogs; });
        shoot("kernel-log-found", *studio->viewModel, card);
        studio->viewModel->scanKernelDiskLogs();
        shoot("kernel-log-running-over-findings", *studio->viewModel, card);
        // Lets the second scan finish before the block ends and destroys its studio.
        studio->runUntil([&] { return !studio->viewModel->storageForensics().isScanningKernelLogs; });
    }
    const auto macPro = testsupport::machineFolder("mac-pro-hdds-and-nvme-through-smartctl");
    auto clean = studioOn(macPro);
    clean->viewModel->scanKernelDiskLogs(1);
    clean->runUntil([&] { return !clean->viewModel->storageForensics().isScanningKernelLogs; });
    shoot("kernel-log-clean", *clean->viewModel, card);

    // The same machine with its log kept from the user.
    testsupport::TempDir copy("kernel-log-refused");
    // Works on a copy because the marker file written next would otherwise stay in the shared
    // machine folder and change the other shots of this machine.
    std::filesystem::copy(macPro, copy / "machine", std::filesystem::copy_options::recursive);
    testsupport::writeFile(copy / "machine/log/refused", "");
    // Opened only after the marker is in place. The temporary folder is declared earlier, so it is
    // removed after this studio is gone.
    auto refused = studioOn(copy / "machine");
    refused->viewModel->scanKernelDiskLogs(1);
    refused->runUntil([&] { return !refused->viewModel->storageForensics().isScanningKernelLogs; });
    shoot("kernel-log-not-read", *refused->viewModel, card);
}

// Idle, then running with its first progress, then finished once stopped.
struct BenchRun {
    // Has to return while the test is still held, since the running card is shot after it. The
    // other members have to name the same test: stopping one and watching another would leave
    // shootBenchCard waiting on the wrong state.
    std::function<void()> start;
    BenchTest test;
    std::function<bool(const IntegrityBenchState&)> isRunning;
    // Of the latest progress; none before the first.
    std::function<std::optional<double>(const IntegrityBenchState&)> fraction;
};

// Leaves the view model with a finished result and does not reset it, so the idle shots are right
// only if this test has not yet run on this studio.
void shootBenchCard(const std::string& name, Studio& studio, const CardFactory& card, const BenchRun& run) {
    auto& viewModel = *studio.viewModel;
    shoot(name + "-idle", viewModel, card);
    run.start();
    // The halfway progress replaces the view model's first one.
    studio.runUntil([&] { return run.fraction(viewModel.integrityBench()).value_or(0) > 0.3; });
    shoot(name + "-running", viewModel, card);
    // Asked only after the running shots, since it lets the held test go. The finished state then
    // arrives through the scheduler.
    viewModel.requestBenchStop(run.test);
    studio.runUntil([&] { return !run.isRunning(viewModel.integrityBench()); });
    shoot(name + "-finished", viewModel, card);
}

// One studio serves all three cards, one after the other; shootBenchCard waits for its test to end
// before the next one starts.
void shootBenchCards(const std::string& machine, bool troubled, const std::string& suffix) {
    auto studio = studioOn(testsupport::machineFolder(machine), troubled);
    auto& viewModel = *studio->viewModel;
    // Looked up at each start. On a machine without a usable volume value() throws, so the
    // machines named in shootAll need one.
    const auto volume = [&] { return viewModel.activeBenchmarkVolume().value(); };
    // Generic because the three tests have different progress types. An absent progress gives no
    // fraction, which shootBenchCard counts as 0 and keeps waiting.
    const auto fractionOf = [](const auto& progress) -> std::optional<double> {
        if (!progress) return std::nullopt;
        return progress->fraction;
    };
    shootBenchCard("speed-thermal" + suffix, *studio,
                   [](RedidIvuzuvViewModel& model) { return new ThermalStressCard(model); },
                   {[&] { viewModel.runThermalStressBenchmark(volume()); }, BenchTest::benchmark,
                    [](const IntegrityBenchState& bench) { return bench.isRunningBenchmark; },
                    [&](const IntegrityBenchState& bench) { return fractionOf(bench.benchmarkProgress); }});
    shootBenchCard("random-seek" + suffix, *studio,
                   [](RedidIvuzuvViewModel& model) { return new RandomSeekProfilerCard(model); },
                   {[&] { viewModel.runRandomSeekProfile(volume()); }, BenchTest::seekProfile,
                    [](const IntegrityBenchState& bench) { return bench.isProfilingRandomSeek; },
                    [&](const IntegrityBenchState& bench) { return fractionOf(bench.randomSeekProgress); }});
    shootBenchCard("cache-cliff" + suffix, *studio,
                   [](RedidIvuzuvViewModel& model) { return new SustainedCacheProfilerCard(model); },
                   {[&] { viewModel.runSustainedCacheProfile(volume()); }, BenchTest::cacheProfile,
                    [](const IntegrityBenchState& bench) { return bench.isProfilingSLCCache; },
                    [&](const IntegrityBenchState& bench) { return fractionOf(bench.slcProfileProgress); }});
}

// The cache profile of a disk other programs kept busy, finished: its swings are no cliff.
void shootSharedDiskCacheCliff() {
    auto studio = studioOn(testsupport::machineFolder("macbook-pro-nvme"), false, true);
    auto& viewModel = *studio->viewModel;
    viewModel.runSustainedCacheProfile(viewModel.activeBenchmarkVolume().value());
    // No running card is wanted here, so the stop follows the start directly. The bench checks the
    // flag before its first sleep and can answer without delay.
    viewModel.requestBenchStop(BenchTest::cacheProfile);
    studio->runUntil([&] { return !viewModel.integrityBench().isProfilingSLCCache; });
    shoot("cache-cliff-shared-disk-finished", viewModel,
          [](RedidIvuzuvViewModel& model) { return new SustainedCacheProfilerCard(model); });
}

// Each group opens its own studios, which sets the machine folder anew, so no group depends on the
// one before. The suffix keeps the troubled drive's pictures from taking the names of the healthy
// one's.
void shootAll() {
    shootKernelLogRadar();
    shootBenchCards("macbook-pro-nvme", false, "");
    shootBenchCards("mac-mini-usb-ssd-failing-hdd", true, "-troubled");
    shootSharedDiskCacheCliff();
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("integrity-cards", shootAll); }
