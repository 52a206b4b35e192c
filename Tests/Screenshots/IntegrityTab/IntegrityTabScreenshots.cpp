// The integrity tab: each of the self-test, first-aid, read-consistency and fake-capacity cards idle, running
// and finished (passed and failed), and the whole tab on every simulated machine, at the tab's width in the
// studio's smallest window. The drives are those of the simulated machines; the self-test is the studio's own
// engine on them (its stages and verdicts are what a user reads), the other tests are scripted, so every state
// can be shown at will.
#include <QApplication>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/SmartSelfTestEngine.hpp"
#include "DrevonApp/Views/CapacityIntegrityCard.hpp"
#include "DrevonApp/Views/DataConsistencyCard.hpp"
#include "DrevonApp/Views/FirstAidCard.hpp"
#include "DrevonApp/Views/FirstAidReportBlock.hpp"
#include "DrevonApp/Views/IntegrityAndStressView.hpp"
#include "DrevonApp/Views/SelfTestCard.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using vyra::VyraLanguage;

constexpr int tabWidth = 760;
constexpr std::uint64_t MiB = 1'048'576;

// Answers with the drives it was given.
class ShownDrives final : public DriveInspection {
public:
    explicit ShownDrives(std::vector<DriveDiagnosticReport> drives) : drives_(std::move(drives)) {}
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings&) const override { return drives_; }
    std::optional<std::filesystem::path> locateSmartctl() const override { return std::nullopt; }

private:
    std::vector<DriveDiagnosticReport> drives_;
};

// smartctl as a drive that refuses its own self-test: the engine goes on with its other stages, and no command
// reaches a disk of this machine.
class RefusingSmartctl final : public vyra::ExternalToolRunner {
public:
    bool isExecutableFile(const std::filesystem::path& path) const override { return path.filename() == "smartctl"; }
    vyra::VyraProcessResult run(const std::filesystem::path&, const std::vector<std::string>&) const override {
        vyra::VyraProcessResult refused;
        refused.exitCode = 4;
        return refused;
    }
};

// Runs the studio's self-test engine, held at its surface probe while held; the other tests report their
// progress, then, while held, wait until the test is stopped or the bench released, and answer with their result.
class ScriptedBench final : public IntegrityBenchEngines {
public:
    bool held = false;
    // The read-consistency check and the seek profile of this machine instead of their scripts.
    bool realReaders = false;
    VolumeVerifyReport verifyReport;
    CapacityVerifyProgress capacityProgress;
    CapacityVerifyResult capacityResult;
    DataConsistencyProgress consistencyProgress;
    DataConsistencyResult consistencyResult;

    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    SmartSelfTestReport runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                                    const Flag& shouldCancel, const StageHandler& onStageUpdate) override {
        const SmartSelfTestEngine engine(SurfaceLatencyScanner(), VolumeIntegrityEngine(),
                                         std::make_shared<RefusingSmartctl>());
        return engine.runSelfTest(drive, kind, shouldCancel, [&](const std::string& en, const std::string& tr) {
            onStageUpdate(en, tr);
            if (en.find("surface") != std::string::npos) waitWhileHeld(shouldCancel);
        });
    }
    VolumeVerifyReport verifyVolume(const std::string&, const std::string&) override {
        waitWhileHeld({});
        return verifyReport;
    }
    ThermalStressResult runThermalHealthBenchmark(const std::filesystem::path&, const std::string&,
                                                  const std::optional<std::string>&, std::int64_t,
                                                  const vyra::VyraProcessCancellation*,
                                                  const ProgressHandler<ferrow::DiskBenchmarkProgress>&) override {
        throw std::runtime_error("not shown here");
    }
    CapacityVerifyResult runIntegrityVerification(const std::filesystem::path&, const std::string&, std::int64_t,
                                                  const Flag& shouldCancel,
                                                  const ProgressHandler<CapacityVerifyProgress>& onProgress) override {
        onProgress(capacityProgress);
        waitWhileHeld(shouldCancel);
        return capacityResult;
    }
    DataConsistencyResult verifyReadConsistency(const std::string& root, const std::string& name,
                                                std::int64_t megabytes, const Flag& shouldCancel,
                                                const ProgressHandler<DataConsistencyProgress>& onProgress) override {
        if (realReaders) {
            return machine_->verifyReadConsistency(root, name, megabytes, shouldCancel, onProgress);
        }
        onProgress(consistencyProgress);
        waitWhileHeld(shouldCancel);
        return consistencyResult;
    }
    SustainedCacheProfileResult runProfile(const std::filesystem::path&, const std::string&,
                                           const std::optional<std::string>&, std::int64_t, std::int64_t, const Flag&,
                                           const ProgressHandler<SustainedCacheProfileProgress>&) override {
        throw std::runtime_error("not shown here");
    }
    RandomSeekProfileResult runSeekProfile(const std::string& root, const std::string& name, std::int64_t samples,
                                           const Flag& shouldCancel,
                                           const ProgressHandler<RandomSeekProfileProgress>& onProgress) override {
        if (!realReaders) throw std::runtime_error("not shown here");
        return machine_->runSeekProfile(root, name, samples, shouldCancel, onProgress);
    }

private:
    void waitWhileHeld(const Flag& shouldCancel) {
        std::unique_lock lock(mutex_);
        while (held && !released_ && !(shouldCancel && shouldCancel())) {
            changed_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    std::shared_ptr<IntegrityBenchEngines> machine_ = IntegrityBenchEngines::standard();
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

// A view model over the drives of a simulated machine with the scripted bench, in the shot's language.
struct Bench {
    ManualScheduler scheduler;
    std::shared_ptr<ScriptedBench> engines = std::make_shared<ScriptedBench>();
    std::unique_ptr<RedidIvuzuvViewModel> viewModel;

    void runUntil(const std::function<bool()>& done) {
        while (!done() && scheduler.waitAndRunPosted()) {
        }
    }
};

const std::vector<DriveDiagnosticReport>& drivesOf(const std::string& machine) {
    static std::map<std::string, std::vector<DriveDiagnosticReport>> known;
    auto& drives = known[machine];
    if (drives.empty()) drives = testsupport::studioOnSimulatedMachine(machine)->viewModel->driveReports();
    return drives;
}

// A simulated machine with one of its drives selected (its first without one).
struct Machine {
    std::string name;
    std::optional<std::string> drive;
};

// The Mac mini's first drive has one mounted volume, its system drive three, one of them read-only.
const Machine oneVolume{"mac-mini-usb-ssd-failing-hdd", std::nullopt};
const Machine withVolumes{"mac-mini-usb-ssd-failing-hdd", "disk0"};

std::shared_ptr<Bench> benchOn(const Machine& machine, const std::function<void(ScriptedBench&)>& script,
                               const std::function<void(std::vector<DriveDiagnosticReport>&)>& adjust = {}) {
    auto bench = std::make_shared<Bench>();
    script(*bench->engines);
    auto services = StudioServices::standard();
    auto drives = drivesOf(machine.name);
    if (adjust) adjust(drives);
    services.inspection = std::make_shared<ShownDrives>(std::move(drives));
    services.bench = bench->engines;
    bench->viewModel = std::make_unique<RedidIvuzuvViewModel>(bench->scheduler, services);
    bench->viewModel->setLanguage(VyraLanguage::current());
    bench->viewModel->refreshAllDrives();
    bench->runUntil([&] { return !bench->viewModel->isLoadingDrives(); });
    if (machine.drive) bench->viewModel->setSelectedDriveID(machine.drive);
    return bench;
}

// The ground of the studio holding the widget, padded as the tab pads its cards; it keeps the view model alive
// for as long as the widget lives, and lets a held test go before the view model waits for it.
class Shown final : public vyra::VyraGroundBackground {
public:
    Shown(std::shared_ptr<Bench> bench, QWidget* content, int padding)
        : vyra::VyraGroundBackground(vyra::VyraProductPalette::deepEmerald), bench_(std::move(bench)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(padding, padding, padding, padding);
        column->addWidget(content, 1);
    }
    ~Shown() override {
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        bench_->engines->release();
    }

private:
    std::shared_ptr<Bench> bench_;
};

using Start = std::function<void(Bench&)>;
using Script = std::function<void(ScriptedBench&)>;

// Every look of the widget at the tab's width, as tall as it asks to be there.
void writeAtTabWidth(const std::string& name, const testsupport::WidgetFactory& makeWidget, int minimumHeight = 0) {
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            VyraLanguage::setCurrent(language);
            // Measured once laid out: before that, the sizes of texts set after construction are not known yet.
            const auto widget = makeWidget();
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            widget->resize(tabWidth, std::max(minimumHeight, 100));
            widget->show();
            QApplication::processEvents();
            const int height = widget->heightForWidth(tabWidth);
            testsupport::writeScreenshot({"integrity-tab", name, QSize(tabWidth, std::max(height, minimumHeight)), 1,
                                          language, dark},
                                         makeWidget);
        }
    }
}

// A card after `start` ran and what it started has either ended or, held, shown its progress.
template <class Card>
void shootCard(const std::string& name, const Machine& machine, const Script& script, const Start& start) {
    writeAtTabWidth(name, [&] {
        auto bench = benchOn(machine, script);
        start(*bench);
        auto* card = new Card(*bench->viewModel);
        return std::make_unique<Shown>(bench, card, 20);
    });
}

// ---- Records shown in the finished states ----

VolumeVerifyReport verifyReport(bool passed) {
    VolumeVerifyReport report;
    report.volumeName = passed ? "Backup" : "Media";
    report.passed = passed;
    report.elapsedSeconds = passed ? 12.42 : 31.08;
    report.summaryEN = passed ? "File system structure verified: no problems found."
                              : "File system needs repair: 3 inode(s) with wrong block counts and an orphaned list.";
    report.summaryTR = passed ? "Dosya sistemi yapısı doğrulandı: sorun bulunmadı."
                              : "Dosya sisteminin onarılması gerekiyor: blok sayısı yanlış 3 inode ve sahipsiz bir liste.";
    report.rawOutput = passed ? "Checking file system\nPass 1: Checking inodes, blocks, and sizes\nPass 2: Checking "
                                "directory structure\nBackup: 11/65536 files (0.0% non-contiguous)"
                              : "Pass 1: Checking inodes, blocks, and sizes\nInode 12, i_blocks is 16, should be 8.  Fix? "
                                "no\nInode 13, i_blocks is 16, should be 8.  Fix? no\n<b>not markup</b>\nMedia: ********** "
                                "WARNING: Filesystem still has errors **********";
    return report;
}

// A check that could not look at the volume at all.
VolumeVerifyReport notCheckedReport() {
    VolumeVerifyReport report;
    report.volumeName = "System";
    report.elapsedSeconds = 0.42;
    report.notCheckedReason = "/dev/vda could not be opened: the system refused the device";
    report.summaryEN = "Not checked: " + *report.notCheckedReason + ".";
    report.summaryTR = "Kontrol edilmedi: " + *report.notCheckedReason + ".";
    report.rawOutput = "fsck.ext4: Operation not permitted while trying to open /dev/vda";
    return report;
}

DataConsistencyResult consistencyResult(bool passed) {
    DataConsistencyResult result;
    result.bytesVerifiedTwice = 64 * MiB;
    result.filesVerified = 87;
    result.chunksCompared = 512;
    result.hashMismatchCount = passed ? 0 : 3;
    result.pass1MBps = 418.6;
    result.pass2MBps = 431.2;
    return result;
}

CapacityVerifyResult capacityResult(bool passed) {
    CapacityVerifyResult result;
    result.testedMegabytes = 256;
    result.blocksWritten = 256;
    result.corruptedBlocks = passed ? 0 : 19;
    result.blocksVerifiedOK = result.testedMegabytes - result.corruptedBlocks;
    result.writeMBps = 212.4;
    result.verifyReadMBps = 388.9;
    result.passed = passed;
    result.verdictEN = CapacityVerifyResult::verdictENFor(passed, result.testedMegabytes, result.corruptedBlocks);
    result.verdictTR = CapacityVerifyResult::verdictTRFor(passed, result.testedMegabytes, result.corruptedBlocks);
    return result;
}

// ---- The states of each card ----


void runTo(Bench& bench, const std::function<void(RedidIvuzuvViewModel&)>& start,
           const std::function<bool(const IntegrityBenchState&)> done) {
    start(*bench.viewModel);
    bench.runUntil([&] { return done(bench.viewModel->integrityBench()); });
}

// The first drive of the machine that `fits`.
Machine driveOf(const std::string& machine, const std::function<bool(const DriveDiagnosticReport&)>& fits) {
    for (const auto& drive : drivesOf(machine)) {
        if (fits(drive)) return {machine, drive.id};
    }
    throw std::runtime_error("no such drive on " + machine);
}

// The short self-test of the studio's engine: the drive refuses its own test, so it is asked for unnumbered and
// the stages that follow are counted without it.
void shootSelfTest() {
    const auto run = [](Bench& bench) {
        runTo(bench, [](auto& vm) { vm.runSelfTest(SmartSelfTestKind::short_); },
              [&](const auto& state) {
                  const auto& stage = state.selfTestStageText;
                  const bool atProbe = stage.find("surface") != std::string::npos ||
                                       stage.find("yüzey") != std::string::npos;
                  return bench.engines->held ? atProbe : !state.isRunningSelfTest;
              });
    };
    const auto none = [](auto&) {};
    const auto failing = driveOf(withVolumes.name, [](const auto& drive) { return drive.hasCriticalRisk(); });
    shootCard<SelfTestCard>("self-test-idle", withVolumes, none, [](auto&) {});
    shootCard<SelfTestCard>("self-test-running", withVolumes, [](auto& e) { e.held = true; }, run);
    shootCard<SelfTestCard>("self-test-passed", withVolumes, none, run);
    shootCard<SelfTestCard>("self-test-failed", failing, none, run);
}

void shootFirstAid() {
    const auto verifyFirst = [](bool held) {
        return [held](Bench& bench) {
            runTo(bench, [](auto& vm) { vm.runVolumeVerify(vm.mountedVolumesForSelectedDrive().front()); },
                  [held](const auto& state) { return held ? state.isVerifyingVolume : !state.isVerifyingVolume; });
        };
    };
    shootCard<FirstAidCard>("first-aid-idle", withVolumes, [](auto&) {}, [](auto&) {});
    shootCard<FirstAidCard>("first-aid-running", withVolumes, [](auto& e) { e.held = true; }, verifyFirst(true));
    shootCard<FirstAidCard>("first-aid-passed", withVolumes, [](auto& e) { e.verifyReport = verifyReport(true); },
                            verifyFirst(false));
    shootCard<FirstAidCard>("first-aid-not-checked", withVolumes, [](auto& e) { e.verifyReport = notCheckedReport(); },
                            verifyFirst(false));
    // A failed report above a passed one, the failed one's log opened.
    writeAtTabWidth("first-aid-failed", [&] {
        auto bench = benchOn(oneVolume, [](auto& e) { e.verifyReport = verifyReport(true); });
        verifyFirst(false)(*bench);
        bench->engines->verifyReport = verifyReport(false);
        verifyFirst(false)(*bench);
        auto* card = new FirstAidCard(*bench->viewModel);
        card->reportBlocks().front()->logDisclosure()->click();
        return std::make_unique<Shown>(bench, card, 20);
    });
}

// The shots of a card with a volume row.
struct VolumeTestShots {
    std::string prefix;
    std::function<void(RedidIvuzuvViewModel&, const ferrow::DiskVolumeInfo&)> run;
    bool IntegrityBenchState::*running;
    // The scripted progress has arrived.
    std::function<bool(const IntegrityBenchState&)> progressed;
    std::function<void(ScriptedBench&, bool)> result;
    std::function<void(ScriptedBench&, std::int64_t)> progress;
};

template <class Card>
void shootVolumeTest(const VolumeTestShots& shots) {
    const auto start = [&shots](bool held) {
        return [&shots, held](Bench& bench) {
            runTo(bench, [&](auto& vm) { shots.run(vm, *vm.activeBenchmarkVolume()); },
                  [&](const IntegrityBenchState& state) {
                      return held ? shots.progressed(state) : !(state.*shots.running);
                  });
        };
    };
    const auto& prefix = shots.prefix;
    shootCard<Card>(prefix + "-idle-one-volume", oneVolume, [](auto&) {}, [](auto&) {});
    shootCard<Card>(prefix + "-idle-volumes", withVolumes, [](auto&) {}, [](auto&) {});
    shootCard<Card>(prefix + "-running", withVolumes, [&](auto& e) { e.held = true; shots.progress(e, 0); }, start(true));
    shootCard<Card>(prefix + "-running-problem", withVolumes, [&](auto& e) { e.held = true; shots.progress(e, 1); },
                    start(true));
    shootCard<Card>(prefix + "-passed", withVolumes, [&](auto& e) { shots.result(e, true); }, start(false));
    shootCard<Card>(prefix + "-failed", withVolumes, [&](auto& e) { shots.result(e, false); }, start(false));
}

void shootConsistency() {
    shootVolumeTest<DataConsistencyCard>({
        .prefix = "consistency",
        .run = [](auto& vm, const auto& volume) { vm.runDataConsistencyCheck(volume); },
        .running = &IntegrityBenchState::isCheckingConsistency,
        .progressed = [](const auto& state) { return state.consistencyProgress->fraction > 0.1; },
        .result = [](ScriptedBench& e, bool passed) { e.consistencyResult = consistencyResult(passed); },
        .progress = [](ScriptedBench& e, std::int64_t mismatches) {
            e.consistencyProgress = DataConsistencyProgress(0.46, "Pass 2/2 · cold re-read and SHA-256 compare…",
                                                            "Geçiş 2/2 · soğuk yeniden okuma ve SHA-256 karşılaştırma…",
                                                            29 * MiB, 64 * MiB, 41, mismatches, 0,
                                                            "Photos Library.photoslibrary/database/Photos.sqlite");
        }});
}

void shootCapacity() {
    shootVolumeTest<CapacityIntegrityCard>({
        .prefix = "capacity",
        .run = [](auto& vm, const auto& volume) { vm.runCapacityIntegrityTest(volume); },
        .running = &IntegrityBenchState::isVerifyingCapacity,
        .progressed = [](const auto& state) { return state.capacityProgress->fraction > 0.1; },
        .result = [](ScriptedBench& e, bool passed) { e.capacityResult = capacityResult(passed); },
        .progress = [](ScriptedBench& e, std::int64_t corrupted) {
            e.capacityProgress = CapacityVerifyProgress(0.63, "Verifying cold read-back of block 161 / 256…",
                                                        "Blok 161 / 256 soğuk geri okuma doğrulanıyor…", 161, 256, 384.2,
                                                        corrupted);
        }});
}

void shootTabs() {
    for (const auto& machine : testsupport::simulatedMachineNames()) {
        writeAtTabWidth(
            "tab-" + machine,
            [&] {
                auto bench = benchOn({machine, std::nullopt}, [](auto&) {});
                return std::make_unique<Shown>(bench, new IntegrityAndStressView(*bench->viewModel), 0);
            },
            1500);
    }
}

// A new account: its home folder holds two small files, so the readers take the system volume itself, and
// each result says how much it read.
void shootFreshAccount() {
    testsupport::TempDir home("fresh-account");
    testsupport::writeFile(home / ".profile", "export PATH\n");
    testsupport::writeFile(home / "notes.txt", "hello");
    testsupport::ScopedEnv account("HOME", home.path().string());
    writeAtTabWidth(
        "fresh-account",
        [&] {
            // The system volume of the shown drive is this machine's own "/", so the tests read real files.
            auto bench = benchOn(withVolumes, [](auto& e) { e.realReaders = true; }, [](auto& drives) {
                for (auto& drive : drives) {
                    if (drive.id != withVolumes.drive || !drive.firstMountedVolume()) continue;
                    const auto first = drive.firstMountedVolume()->id;
                    for (auto& volume : drive.physicalDisk.volumes) {
                        if (!volume.mountPoint) continue;
                        volume.mountPoint = volume.id == first ? std::optional<std::string>("/") : std::nullopt;
                    }
                }
            });
            auto& vm = *bench->viewModel;
            const auto root = vm.mountedVolumesForSelectedDrive().front();
            auto sizes = vm.integrityBench().sizes;
            sizes.consistencyTestSizeMB = 8;  // enough to show, short enough for every run of the shots
            vm.setBenchSizes(sizes);
            runTo(*bench, [](auto& model) { model.runSelfTest(SmartSelfTestKind::short_); },
                  [](const auto& state) { return !state.isRunningSelfTest; });
            runTo(*bench, [&](auto& model) { model.runDataConsistencyCheck(root); },
                  [](const auto& state) { return !state.isCheckingConsistency; });
            runTo(*bench, [&](auto& model) { model.runRandomSeekProfile(root); },
                  [](const auto& state) { return !state.isProfilingRandomSeek; });
            return std::make_unique<Shown>(bench, new IntegrityAndStressView(vm), 0);
        },
        1500);
}

void shootAll() {
    shootSelfTest();
    shootFirstAid();
    shootConsistency();
    shootCapacity();
    shootTabs();
    shootFreshAccount();
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("integrity-tab", shootAll); }
