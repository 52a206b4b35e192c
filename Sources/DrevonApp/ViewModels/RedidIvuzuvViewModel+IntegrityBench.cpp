// The integrity bench: seven tests of the selected drive or of one of its volumes, each on a worker, with its
// progress, its stop request and its outcome published on the main thread.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/EngineErrorText.hpp"
#include "DrevonApp/ViewModels/IsolatedText.hpp"
#include "DrevonApp/ViewModels/NewestValue.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/RandomSeekProfiler.hpp"
#include "DrevonCore/Engine/ReadingRoot.hpp"
#include "HostPlatform/Paths.hpp"

namespace drevon::app {

namespace {

// Runs each test along one path: the start method turns away a test already running or a volume
// that does not suit, raises the busy flag, shows a first progress and hands two functions to
// BenchRunner::run. The first calls the engine on a worker; the second stores the result on the
// main thread and words the toast. Workers do not touch the bench state: they get copies, a shared
// stop signal and a way to post to the main thread. Every test has its own busy flag, so different
// tests may overlap. A stop flag has to be lowered before its worker starts.
constexpr std::int64_t slcChunkMegabytes = 16;
constexpr std::int64_t seekSamplesPerTier = 40;
// Used only for the total in the opening progress, 40 × 4 = 160 samples; the engine is given just
// the samples per tier. A change in the engine's tiers has to be repeated here.
constexpr std::int64_t seekTierCount = 4;
// 1024 × 1024. The sizes chosen for the bench are multiplied by it where bytes are wanted, so 256
// becomes 268,435,456.
constexpr std::uint64_t bytesPerMiB = 1'048'576;
// The seek profile reads blocks of up to 1 MiB at random places of a few dozen files of a MiB or more.
constexpr std::uint64_t seekProfileWantedBytes = 64 * bytesPerMiB;
constexpr std::string_view scratchFolderName = "com.brantovel.drevon";
// The tails open with a space because refusesReadOnly puts the volume's name directly before them.
constexpr std::string_view mountedReadOnlyEN = " is mounted read-only (e.g. NTFS). Choose a writable volume.";
constexpr std::string_view mountedReadOnlyTR = " salt-okunur bağlı (ör. NTFS). Yazılabilir bir birim seçin.";

// Newest first, at most `kept`.
template <class Report>
void keepNewest(std::vector<Report>& reports, Report report, std::size_t kept) {
    reports.insert(reports.begin(), std::move(report));
    // With three kept, adding d to c, b, a gives d, c, b, a for a moment, and a is dropped. A
    // shorter list is left whole.
    if (reports.size() > kept) reports.erase(reports.begin() + static_cast<std::ptrdiff_t>(kept), reports.end());
}

// The folder the writing tests fill: the volume itself, except the system volume, whose root is not the user's to
// write in; there it is the studio's folder among the user's caches.
std::filesystem::path writableScratchDirectory(const std::string& mountPath) {
    if (mountPath != "/") return mountPath;
    // Only "/" comes this far; a volume at "/mnt/usb" is filled at its own root.
    auto folder = host::paths::caches() / scratchFolderName;
    std::error_code ignored;  // the engine reports a folder it cannot write in
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// A stage that could not run found nothing for or against the drive, so a run that skipped one is told as a
// notice unless another stage failed.
ToastTone selfTestTone(const SmartSelfTestReport& report) {
    // A failure is asked about first, so a run with one failed and one skipped stage is an error,
    // not a notice.
    if (!report.passed) return ToastTone::error;
    return report.stageCounts().skipped > 0 ? ToastTone::notice : ToastTone::confirmation;
}

// A check that could not look at the volume (in use, refused, no checker) is neither a pass nor a finding.
ToastTone verifyTone(const VolumeVerifyReport& report) {
    if (report.passed) return ToastTone::confirmation;
    return report.wasNotChecked() ? ToastTone::notice : ToastTone::error;
}

std::optional<std::string> wholeDisk(const ferrow::DiskVolumeInfo& volume) {
    // An empty id is turned into no id, so that the engines are not handed an empty disk name as
    // if it were one.
    if (volume.wholeDiskID.empty()) return std::nullopt;
    return volume.wholeDiskID;
}

}  // namespace

// The part the tests share. Being nested in the view model, it may reach the members that free
// functions in this file could not. It has no state of its own: everything a run needs travels in
// the captures.
struct RedidIvuzuvViewModel::BenchRunner {
    using MainTask = std::function<void(RedidIvuzuvViewModel&)>;

    // What the toast says at the end of a run. A test that gives only a message, as the benchmark
    // does, gets the confirmation tone.
    struct Verdict {
        std::string message;
        ToastTone tone = ToastTone::confirmation;
    };

    // Hands tasks to the main thread while the view model lives; usable from any thread.
    struct ToMain {
        // A plain pointer, so the scheduler must outlive every worker that still holds a copy. The
        // lifetime is weak, so a running test does not keep the view model alive.
        Scheduler* scheduler;
        std::weak_ptr<Lifetime> lifetime;
        void operator()(MainTask task) const { postTo(*scheduler, lifetime, std::move(task)); }
    };

    // Runs `engineCall` on a worker. Back on the main thread the test ends: `publish` stores what the engine
    // returned and gives the verdict to show, or the error the engine threw is shown.
    template <class EngineCall, class Publish>
    static void run(RedidIvuzuvViewModel& viewModel, bool IntegrityBenchState::*busy, EngineCall engineCall,
                    Publish publish) {
        // The closure owns all it uses; ToMain is built here, on the calling thread, because the
        // worker must not read the view model.
        viewModel.workers_.start([busy, engineCall = std::move(engineCall), publish = std::move(publish),
                                  toMain = ToMain{&viewModel.scheduler_, viewModel.lifetime_}] {
            MainTask outcome;
            try {
                // The engine runs in this capture, on the worker, while the task is being built;
                // that is why the statement stands inside the try. Only the body runs on the main
                // thread. The lambda is mutable so that the result can be moved on to publish, and
                // the result must be copyable because std::function requires it.
                outcome = [busy, result = engineCall(toMain), publish](RedidIvuzuvViewModel& viewModel) mutable {
                    // The flag falls before the signal, so the tab sees the stored result and the
                    // finished test in the same update.
                    end(viewModel, busy);
                    const auto verdict = publish(viewModel, std::move(result));
                    emit viewModel.integrityBenchChanged();
                    viewModel.showToast(verdict.message, verdict.tone);
                };
            } catch (const std::exception& error) {
                // The text is taken from the exception while it still exists; the task that shows
                // it runs after the handler has ended. Nothing is published, so a result cleared
                // at the start stays empty.
                outcome = [busy, message = engineErrorText(error)](RedidIvuzuvViewModel& viewModel) {
                    end(viewModel, busy);
                    emit viewModel.integrityBenchChanged();
                    viewModel.showToast(message, true);
                };
            }
            toMain(std::move(outcome));
        });
    }

    static void end(RedidIvuzuvViewModel& viewModel, bool IntegrityBenchState::*busy) {
        // The member pointer names the test's own flag, so ending one test leaves the others
        // marked as running.
        viewModel.bench_.*busy = false;
        // The benchmark's token lives only while it runs.
        if (busy == &IntegrityBenchState::isRunningBenchmark) viewModel.benchStops_.benchmark.reset();
    }

    // Only the newest progress reaches the main thread: an engine reporting faster than the window turns would
    // otherwise have it redraw the tab once for every report, all in one turn.
    template <class Progress>
    static std::function<void(const Progress&)> progressInto(ToMain toMain,
                                                             std::optional<Progress> IntegrityBenchState::*field) {
        // The holder is shared by this callback and the tasks it posts, because either may be the
        // last to use it.
        return [toMain = std::move(toMain), field,
                newest = std::make_shared<NewestValue<Progress>>()](const Progress& progress) {
            // A task is posted only when put asks for one; otherwise the value waits for the task
            // already on its way. Three reports made before the main thread turns lead to one
            // task, which takes the third.
            if (!newest->put(progress)) return;
            toMain([field, newest](RedidIvuzuvViewModel& viewModel) {
                auto latest = newest->take();
                // The value may have been taken already; then there is nothing to store and no
                // reason to redraw.
                if (!latest) return;
                viewModel.bench_.*field = std::move(*latest);
                emit viewModel.integrityBenchChanged();
            });
        };
    }

    static IntegrityBenchEngines::Flag reading(std::shared_ptr<host::LockedFlag> flag) {
        // The closure shares ownership of the flag, so an engine can go on asking it even after
        // the view model is gone.
        return [flag = std::move(flag)] { return flag->get(); };
    }

    // Each refuses with an error toast.
    static bool refusesUnmounted(RedidIvuzuvViewModel& viewModel, const ferrow::DiskVolumeInfo& volume,
                                 std::string_view en, std::string_view tr) {
        // True means refused, and the caller must return. The start methods rely on this when they
        // dereference the mount point afterwards. Where both refusals are joined by ||, an
        // unmounted volume gets this toast alone, not a second one about being read-only.
        if (volume.mountPoint) return false;
        viewModel.showToast(viewModel.text(en, tr), true);
        return true;
    }
    static bool refusesReadOnly(RedidIvuzuvViewModel& viewModel, const ferrow::DiskVolumeInfo& volume,
                                std::string_view enTail, std::string_view trTail) {
        if (!volume.isReadOnly) return false;
        const auto name = isolatedText(volume.name);
        // The name is isolated before the tail is joined to it, so a name in a right-to-left
        // script does not disturb the order of the sentence.
        viewModel.showToast(viewModel.text(name + std::string(enTail), name + std::string(trTail)), true);
        return true;
    }
};

void RedidIvuzuvViewModel::setBenchSizes(BenchSizes sizes) {
    // Takes effect from the next start: a running test was given its size when it began.
    bench_.sizes = sizes;
    emit integrityBenchChanged();
}

void RedidIvuzuvViewModel::runSelfTest(SmartSelfTestKind kind) {
    // A repeated click is ignored without a toast, since the running test already shows its state.
    if (bench_.isRunningSelfTest) return;
    const auto* drive = selectedDrive();
    if (!drive) return;
    // Raised here and not on the worker, so a second call on the main thread meets it even before
    // the worker has begun.
    bench_.isRunningSelfTest = true;
    bench_.selfTestStageText = text(fmt::format("Initializing {}…", titleEN(kind)),
                                    fmt::format("{} başlatılıyor…", titleTR(kind)));
    // The flag is reused from run to run. Left raised by an earlier stop, it would cancel this run
    // at its start, so it is lowered before the worker can read it.
    benchStops_.selfTest->set(false);
    emit integrityBenchChanged();
    // The drive is captured as a copy, because the list that selectedDrive points into may change
    // during the test.
    BenchRunner::run(
        *this, &IntegrityBenchState::isRunningSelfTest,
        [engines = services_.bench, drive = *drive, kind,
         shouldCancel = BenchRunner::reading(benchStops_.selfTest)](const BenchRunner::ToMain& toMain) {
            return engines->runSelfTest(drive, kind, shouldCancel, [toMain](const std::string& en, const std::string& tr) {
                // Stage texts are posted one by one rather than through progressInto. Both
                // languages travel along, and the choice between them is made on the main thread
                // when the text is shown.
                toMain([en, tr](RedidIvuzuvViewModel& viewModel) {
                    viewModel.bench_.selfTestStageText = viewModel.text(en, tr);
                    emit viewModel.integrityBenchChanged();
                });
            });
        },
        [](RedidIvuzuvViewModel& viewModel, SmartSelfTestReport report) {
            // The verdict is worded before the report is moved into the history; afterwards its
            // texts could no longer be relied on. The same order holds in the other publish
            // functions.
            BenchRunner::Verdict verdict{viewModel.text(report.summaryEN, report.summaryTR),
                                         selfTestTone(report)};
            viewModel.bench_.selfTestStageText.clear();
            keepNewest(viewModel.bench_.selfTestReports, std::move(report), IntegrityBenchState::selfTestReportsKept);
            return verdict;
        });
}

// Takes unmounted and read-only volumes too, and has no stop flag, as the engine call accepts
// none.
void RedidIvuzuvViewModel::runVolumeVerify(const ferrow::DiskVolumeInfo& volume) {
    if (bench_.isVerifyingVolume) return;
    bench_.isVerifyingVolume = true;
    bench_.verifyingVolumeLabel = volume.name + " (" + volume.id + ")";
    emit integrityBenchChanged();
    // The target is the mount point where there is one and the volume's id otherwise, which is how
    // an unmounted volume is named to the engine.
    BenchRunner::run(
        *this, &IntegrityBenchState::isVerifyingVolume,
        [engines = services_.bench, target = volume.mountPoint.value_or(volume.id),
         name = volume.name](const BenchRunner::ToMain&) { return engines->verifyVolume(target, name); },
        [](RedidIvuzuvViewModel& viewModel, VolumeVerifyReport report) {
            BenchRunner::Verdict verdict{viewModel.text(report.summaryEN, report.summaryTR), verifyTone(report)};
            viewModel.bench_.verifyingVolumeLabel.clear();
            keepNewest(viewModel.bench_.verifyReports, std::move(report), IntegrityBenchState::verifyReportsKept);
            return verdict;
        });
}

void RedidIvuzuvViewModel::runThermalStressBenchmark(const ferrow::DiskVolumeInfo& volume) {
    if (bench_.isRunningBenchmark) return;
    if (BenchRunner::refusesUnmounted(*this, volume, "Volume must be mounted to run a non-destructive speed test.",
                                      "Zararsız hız testi için birimin bağlı olması gerekir.") ||
        BenchRunner::refusesReadOnly(*this, volume, mountedReadOnlyEN, mountedReadOnlyTR)) {
        return;
    }
    // The refusals above have made sure there is a mount point to dereference.
    auto target = writableScratchDirectory(*volume.mountPoint);
    bench_.isRunningBenchmark = true;
    // Shown until the engine's first report, so the tab does not keep the last figures of an
    // earlier run.
    bench_.benchmarkProgress =
        ferrow::DiskBenchmarkProgress(0.02, "Preparing test file…", "Test dosyası hazırlanıyor…", 0);
    // This test is stopped through a token and not a flag, and each run gets a new one, so an
    // earlier cancellation cannot carry over. The worker shares ownership: end drops the view
    // model's reference, while the engine's plain pointer stays valid for the whole call.
    benchStops_.benchmark = std::make_shared<vyra::VyraProcessCancellation>();
    emit integrityBenchChanged();
    BenchRunner::run(
        *this, &IntegrityBenchState::isRunningBenchmark,
        [engines = services_.bench, target = std::move(target), name = volume.name, disk = wholeDisk(volume),
         size = bench_.sizes.benchmarkSampleMB, token = benchStops_.benchmark](const BenchRunner::ToMain& toMain) {
            auto onProgress = BenchRunner::progressInto(toMain, &IntegrityBenchState::benchmarkProgress);
            return engines->runThermalHealthBenchmark(target, name, disk, size, token.get(), onProgress);
        },
        [](RedidIvuzuvViewModel& viewModel, ThermalStressResult result) {
            // Both speeds are read before the result is moved away. They are rounded for the
            // toast: 512.4 and 498.7 are told as 512 and 499 MB/s.
            const auto read = result.benchmark.sequentialReadMBps;
            const auto write = result.benchmark.sequentialWriteMBps;
            // The earlier result is replaced only now. Unlike the tests that clear theirs at the
            // start, a benchmark that fails leaves the previous figures in place.
            viewModel.bench_.thermalStressResult = std::move(result);
            return BenchRunner::Verdict{
                viewModel.text(fmt::format("Speed test done: Read {:.0f} MB/s · Write {:.0f} MB/s", read, write),
                               fmt::format("Hız testi bitti: Okuma {:.0f} MB/s · Yazma {:.0f} MB/s", read, write))};
        });
}

void RedidIvuzuvViewModel::runCapacityIntegrityTest(const ferrow::DiskVolumeInfo& volume) {
    if (bench_.isVerifyingCapacity) return;
    if (BenchRunner::refusesUnmounted(*this, volume, "Volume must be mounted for capacity verification.",
                                      "Kapasite doğrulaması için birimin bağlı olması gerekir.") ||
        BenchRunner::refusesReadOnly(*this, volume, mountedReadOnlyEN, mountedReadOnlyTR)) {
        return;
    }
    auto target = writableScratchDirectory(*volume.mountPoint);
    // Read once, so the total in the opening progress and the size given to the engine agree even
    // if the sizes are changed meanwhile.
    const auto size = bench_.sizes.capacityTestSizeMB;
    bench_.isVerifyingCapacity = true;
    // The old verdict goes before the new run starts, so it cannot be taken for the outcome of
    // this one. If the engine throws, there is no result at all.
    bench_.capacityResult.reset();
    bench_.capacityProgress = CapacityVerifyProgress(0.01, "Preparing verification scratch files…",
                                                     "Doğrulama geçici dosyaları hazırlanıyor…", 0, size, 0, 0);
    benchStops_.capacity->set(false);
    emit integrityBenchChanged();
    BenchRunner::run(
        *this, &IntegrityBenchState::isVerifyingCapacity,
        [engines = services_.bench, target = std::move(target), name = volume.name, size,
         shouldCancel = BenchRunner::reading(benchStops_.capacity)](const BenchRunner::ToMain& toMain) {
            auto onProgress = BenchRunner::progressInto(toMain, &IntegrityBenchState::capacityProgress);
            return engines->runIntegrityVerification(target, name, size, shouldCancel, onProgress);
        },
        [](RedidIvuzuvViewModel& viewModel, CapacityVerifyResult result) {
            // The tone follows passed alone; the engine's verdict text has to explain why a run
            // did not pass.
            BenchRunner::Verdict verdict{viewModel.text(result.verdictEN, result.verdictTR),
                                         toastToneFor(!result.passed)};
            viewModel.bench_.capacityResult = std::move(result);
            return verdict;
        });
}

void RedidIvuzuvViewModel::runDataConsistencyCheck(const ferrow::DiskVolumeInfo& volume) {
    // Unlike the writing tests, this one has no refusal for a read-only volume: it reads files
    // that are already there.
    if (bench_.isCheckingConsistency) return;
    if (BenchRunner::refusesUnmounted(*this, volume, "Volume must be mounted for double-read consistency check.",
                                      "Çift-okuma tutarlılık kontrolü için birimin bağlı olması gerekir.")) {
        return;
    }
    const auto size = bench_.sizes.consistencyTestSizeMB;
    bench_.isCheckingConsistency = true;
    bench_.consistencyResult.reset();
    // The size is raised to at least 0 before it becomes unsigned. Without that, -1 would turn
    // into a total near 1.8 × 10^19 bytes; with it the total is 0.
    bench_.consistencyProgress = DataConsistencyProgress(
        0.01, "Starting 2-pass cold O_DIRECT + SHA-256 verification…",
        "2 geçişli soğuk O_DIRECT + SHA-256 tutarlılık testi başlatılıyor…", 0,
        static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)) * bytesPerMiB, 0, 0, 0, "");
    benchStops_.consistency->set(false);
    emit integrityBenchChanged();
    BenchRunner::run(
        *this, &IntegrityBenchState::isCheckingConsistency,
        [engines = services_.bench, mountPoint = *volume.mountPoint, name = volume.name, size,
         shouldCancel = BenchRunner::reading(benchStops_.consistency)](const BenchRunner::ToMain& toMain) {
            auto onProgress = BenchRunner::progressInto(toMain, &IntegrityBenchState::consistencyProgress);
            // The same sum as in the opening progress; the two must be changed together, or the
            // folder is chosen for another amount than the one shown.
            const auto wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)) * bytesPerMiB;
            // The folder is chosen inside the engine call, so the search runs on the worker, and
            // an exception from it ends the test as an engine error would.
            return engines->verifyReadConsistency(readingRoot(mountPoint, wanted, host::paths::home()), name, size,
                                                  shouldCancel, onProgress);
        },
        [](RedidIvuzuvViewModel& viewModel, DataConsistencyResult result) {
            // A check that compared nothing proves nothing either.
            const bool isError = result.wasCancelled || result.hashMismatchCount != 0 || result.readErrorCount != 0 ||
                                 result.filesVerified < 1;
            BenchRunner::Verdict verdict{viewModel.text(result.verdictEN(), result.verdictTR()),
                                         toastToneFor(isError)};
            viewModel.bench_.consistencyResult = std::move(result);
            return verdict;
        });
}

void RedidIvuzuvViewModel::runSustainedCacheProfile(const ferrow::DiskVolumeInfo& volume) {
    const auto size = bench_.sizes.slcProfileSizeMB;
    if (bench_.isProfilingSLCCache) return;
    if (BenchRunner::refusesUnmounted(*this, volume, "Volume must be mounted for SLC cache profiling.",
                                      "SLC önbellek profillemesi için birimin bağlı olması gerekir.") ||
        BenchRunner::refusesReadOnly(*this, volume, " is read-only. Choose a writable volume.",
                                     " salt-okunur bağlı. Yazılabilir bir birim seçin.")) {
        return;
    }
    auto target = writableScratchDirectory(*volume.mountPoint);
    bench_.isProfilingSLCCache = true;
    // Cleared after the refusals, so a volume that is turned away leaves the last profile on show.
    bench_.slcProfileResult.reset();
    bench_.slcProfileProgress = SustainedCacheProfileProgress(
        0.01, 0, size, 0, std::nullopt, fmt::format("Allocating self-cleaning O_DIRECT stream ({} MiB)…", size),
        fmt::format("Otomatik temizlenen O_DIRECT yazım akışı hazırlanıyor ({} MiB)…", size));
    benchStops_.slcProfile->set(false);
    emit integrityBenchChanged();
    BenchRunner::run(
        *this, &IntegrityBenchState::isProfilingSLCCache,
        [engines = services_.bench, target = std::move(target), name = volume.name, disk = wholeDisk(volume), size,
         shouldCancel = BenchRunner::reading(benchStops_.slcProfile)](const BenchRunner::ToMain& toMain) {
            auto onProgress = BenchRunner::progressInto(toMain, &IntegrityBenchState::slcProfileProgress);
            return engines->runProfile(target, name, disk, size, slcChunkMegabytes, shouldCancel, onProgress);
        },
        [](RedidIvuzuvViewModel& viewModel, SustainedCacheProfileResult result) {
            // Detected throttling is told in the error tone although the run itself completed.
            BenchRunner::Verdict verdict{viewModel.text(result.verdictEN(), result.verdictTR()),
                                         toastToneFor(result.throttlingDetected)};
            viewModel.bench_.slcProfileResult = std::move(result);
            return verdict;
        });
}

void RedidIvuzuvViewModel::runRandomSeekProfile(const ferrow::DiskVolumeInfo& volume) {
    // Read-only volumes are accepted here as well, since the profile only reads.
    if (bench_.isProfilingRandomSeek) return;
    if (BenchRunner::refusesUnmounted(*this, volume, "Volume must be mounted for read-only seek profiling.",
                                      "Salt-okunur erişim profili için birimin bağlı olması gerekir.")) {
        return;
    }
    bench_.isProfilingRandomSeek = true;
    bench_.randomSeekResult.reset();
    // The total of 160 samples is an opening figure; the engine's own reports replace it.
    bench_.randomSeekProgress = RandomSeekProfileProgress(
        0.01, "Discovering local non-cloud files for 4K–1M uncached random seek probe…",
        "4K–1M önbelleksiz rastgele erişim ölçümü için yerel dosyalar taranıyor…", 0,
        seekSamplesPerTier * seekTierCount, 0);
    benchStops_.seekProfile->set(false);
    emit integrityBenchChanged();
    BenchRunner::run(
        *this, &IntegrityBenchState::isProfilingRandomSeek,
        [engines = services_.bench, mountPoint = *volume.mountPoint, name = volume.name,
         shouldCancel = BenchRunner::reading(benchStops_.seekProfile)](const BenchRunner::ToMain& toMain) {
            auto onProgress = BenchRunner::progressInto(toMain, &IntegrityBenchState::randomSeekProgress);
            // The caller's test decides which folder will do: one in which the profiler finds
            // enough files for 64 MiB of reading. It runs on the worker, as looking through
            // folders can take long.
            const auto root = readingRoot(mountPoint, host::paths::home(), [](const std::filesystem::path& folder) {
                return RandomSeekProfiler::findsFilesToRead(folder.string(), seekProfileWantedBytes);
            });
            return engines->runSeekProfile(root, name, seekSamplesPerTier, shouldCancel, onProgress);
        },
        [](RedidIvuzuvViewModel& viewModel, RandomSeekProfileResult result) {
            // A single failed read is enough for the error tone, even if the other samples gave
            // times.
            BenchRunner::Verdict verdict{viewModel.text(result.verdictEN(), result.verdictTR()),
                                         toastToneFor(result.readErrors > 0)};
            viewModel.bench_.randomSeekResult = std::move(result);
            return verdict;
        });
}

// Only asks. The test stays marked as running until its engine returns and BenchRunner::end lowers
// the busy flag. A flag raised while its test is idle has no later effect, because each start
// lowers it first.
void RedidIvuzuvViewModel::requestBenchStop(BenchTest test) {
    switch (test) {
        case BenchTest::selfTest: benchStops_.selfTest->set(true); break;
        case BenchTest::volumeVerify: break;  // the verification cannot be stopped
        case BenchTest::benchmark:
            // The token is there only during a run, so a stop without a running benchmark does
            // nothing.
            if (benchStops_.benchmark) benchStops_.benchmark->cancel();
            break;
        case BenchTest::capacity: benchStops_.capacity->set(true); break;
        case BenchTest::consistency: benchStops_.consistency->set(true); break;
        case BenchTest::cacheProfile: benchStops_.slcProfile->set(true); break;
        case BenchTest::seekProfile: benchStops_.seekProfile->set(true); break;
    }
}

void RedidIvuzuvViewModel::stopBenchTests() {
    // The volume verification is left out because a stop request does nothing for it. The loop
    // does not wait: the engines may still be working when this returns.
    for (const auto test : {BenchTest::selfTest, BenchTest::benchmark, BenchTest::capacity, BenchTest::consistency,
                            BenchTest::cacheProfile, BenchTest::seekProfile}) {
        requestBenchStop(test);
    }
}

}  // namespace drevon::app
