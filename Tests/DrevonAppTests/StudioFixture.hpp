#pragma once
// A view model on a manual clock, with fake engines and desktop services and real stores in a private folder.

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "Support/TempDir.hpp"

namespace drevon::app::testing {

// Answers with the drives it is given; can be held inside an inspection until released.
class FakeInspection final : public DriveInspection {
public:
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings& settings) const override;
    std::optional<std::filesystem::path> locateSmartctl() const override { return smartctl; }
    // The node recorded in `nodes` beside the identifier, else "/dev/" and the identifier (a recorded Mac).
    std::string shownDevicePath(const std::string& bsdName) const override;

    void setDrives(std::vector<DriveDiagnosticReport> drives);
    int inspections() const;
    // The next inspection throws.
    void failOnce();
    // Until release(), every inspection waits.
    void hold();
    void release();

    std::optional<std::filesystem::path> smartctl;
    std::map<std::string, std::string> nodes;  // identifier → kernel name

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    std::vector<DriveDiagnosticReport> drives_;
    mutable int inspections_ = 0;
    bool held_ = false;
    mutable bool failNext_ = false;
};

// Every sample has the rate it is told, so the trace shows which sample is which.
class FakeSampler final : public LiveIOSampler {
public:
    void reset() override;
    std::optional<LiveDriveIOSample> sampleDelta(std::string_view bsdName) override;

    void setReadMBps(double value);
    std::vector<std::string> sampledDrives() const;

private:
    mutable std::mutex mutex_;
    double readMBps_ = 0;
    std::vector<std::string> sampled_;
};

class FixedWriters final : public DiskWriterSource {
public:
    std::vector<ProcessDiskIOItem> topDiskWriters(std::int64_t, std::uint64_t) const override { return items; }
    std::vector<DiskIOProcessInspector::OthersWritesDiscarded> othersWritesDiscarded(std::uint64_t) const override {
        return discarded;
    }
    bool seesEveryUser() const override { return everyUser; }

    std::vector<ProcessDiskIOItem> items;
    std::vector<DiskIOProcessInspector::OthersWritesDiscarded> discarded;
    bool everyUser = true;
};

class FakeNotifier final : public DesktopNotifier {
public:
    struct Delivered {
        std::string identifier;
        std::string title;
        std::string body;
    };

    void requestAuthorization() override { ++authorizationRequests; }
    void deliver(const std::string& identifier, const std::string& title, const std::string& body) override {
        delivered.push_back({identifier, title, body});
    }

    int authorizationRequests = 0;
    std::vector<Delivered> delivered;
};

// Records what the studio asked of the desktop; dialogs answer with the paths queued by the test, else cancel.
class RecordingDesktop final : public StudioDesktop {
public:
    struct SaveRequest {
        std::string suggestedName;
        SaveFileType type;
    };

    std::optional<std::filesystem::path> chooseSaveLocation(const std::string& suggestedName,
                                                            SaveFileType type) override;
    std::optional<std::filesystem::path> chooseFileOrFolder(const std::string& prompt) override;
    void copyText(const std::string& text) override { copiedTexts.push_back(text); }
    void revealFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) override;
    void openFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) override;
    void openURL(const std::string& url, std::function<void(vyra::VyraLinkOutcome)> answer) override;
    // Files, links and reveals are answered only when the test says what became of them, as a desktop answers
    // later; the last ones answered can be answered again, as an opener that waits for its application does.
    void answerOpenings(vyra::VyraLinkOutcome outcome);
    void answerOpeningsAgain(vyra::VyraLinkOutcome outcome);

    // The answers of the next dialogs, first to last; a dialog without one is cancelled.
    std::vector<std::filesystem::path> chosenPaths;

    std::vector<SaveRequest> saveRequests;
    std::vector<std::string> openPrompts;
    std::vector<std::string> copiedTexts;
    std::vector<std::filesystem::path> revealedFiles;
    std::vector<std::filesystem::path> openedFiles;
    std::vector<std::string> openedURLs;

private:
    std::optional<std::filesystem::path> nextChoice();

    std::vector<std::function<void(vyra::VyraLinkOutcome)>> unanswered_;
    std::vector<std::function<void(vyra::VyraLinkOutcome)>> answered_;
};

// Answers every scan with the summary it is told, after one progress snapshot, or throws what it is told. While
// held, a scan waits until it is released or stopped, reporting once more when it first sees a pause; a stopped
// scan answers cancelled.
class FakeSurfaceScanner final : public SurfaceScanEngine {
public:
    struct Call {
        std::string kind;  // "files", "deep" or "raw"
        std::string path;
        std::string displayName;
        SurfaceScanMode mode = SurfaceScanMode::volumeFiles;
        int gridCellCount = 0;
        double rangeStartPercent = 0;
        double rangeEndPercent = 0;
        std::set<std::string> bootDiskIDs;
        std::int64_t maxFilesToSample = 0;
        std::int64_t maxBytesPerFile = 0;
    };

    SurfaceScanSummary scanMountedVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                              std::int64_t maxFilesToSample, std::int64_t maxBytesPerFile,
                                              const Flag& isPaused, const Flag& shouldCancel,
                                              const ProgressHandler& onProgress) const override;
    SurfaceScanSummary scanDeepVolumeFiles(const std::string& rootPath, const std::string& displayName,
                                           int gridCellCount, std::optional<std::uint64_t> maxTotalBytes,
                                           const Flag& isPaused, const Flag& shouldCancel,
                                           const ProgressHandler& onProgress) const override;
    SurfaceScanSummary scanRawSource(const std::string& path, const std::string& displayName, SurfaceScanMode mode,
                                     int gridCellCount, double rangeStartPercent, double rangeEndPercent,
                                     const std::set<std::string>& bootWholeDiskIDs, const Flag& isPaused,
                                     const Flag& shouldCancel, const ProgressHandler& onProgress) const override;
    std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary, int passes,
                                                               const Flag& shouldCancel) const override;
    bool holdsFilesToRead(const std::string& folder, std::uint64_t, const Flag&, const Flag&) const override {
        return !foldersWithoutFiles.contains(folder) && !foldersWithLittle.contains(folder);
    }

    void hold();
    void release();
    std::vector<Call> calls() const;
    bool sawPause() const;
    std::vector<int> reVerifyPasses() const;

    // The answer of every scan; its target, mode and completion are filled in from the call.
    SurfaceScanSummary answer = completeScan(0);
    // Cells a stopped scan has done.
    std::int64_t cellsBeforeStop = 0;
    // Thrown instead of answering.
    std::exception_ptr failure;
    // Folders whose file scans find nothing to read, as an empty home folder.
    std::set<std::string> foldersWithoutFiles;
    // Folders with too little in them to read, as a new account's home folder.
    std::set<std::string> foldersWithLittle;
    std::vector<BlockReVerifyResult> reVerifyAnswer;

    // A finished scan of 256 cells with `badBlocks` of them unreadable.
    static SurfaceScanSummary completeScan(std::int64_t badBlocks);

private:
    SurfaceScanSummary scan(Call call, const Flag& isPaused, const Flag& shouldCancel,
                            const ProgressHandler& onProgress) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool held_ = false;
    mutable bool sawPause_ = false;
    mutable std::vector<Call> calls_;
    mutable std::vector<int> reVerifyPasses_;
};

// Answers every question as told, and keeps the questions.
class FakeConfirmation final : public UserConfirmation {
public:
    bool confirm(const std::string& message, const std::string&, const std::string&) override {
        questions.push_back(message);
        return answer;
    }

    bool answer = true;
    std::vector<std::string> questions;
};

class FakeLoginItem final : public vyra::VyraLoginItemService {
public:
    vyra::VyraLoginItemStatus status() const override { return vyra::VyraLoginItemStatus::notRegistered; }
    void registerItem() override {}
    void unregisterItem() override {}
};

// Answers with the report it is given, announcing the three stages; can be held inside an audit until released.
class FakeAudit final : public StorageAudit {
public:
    SystemStorageAuditReport runFullAudit(const SmartMonitorSettings& settings, std::int64_t includeKernelLogHours,
                                          const SystemStorageAuditEngine::StageHandler& onStageUpdate) const override;

    void setReport(SystemStorageAuditReport report);
    int audits() const;
    std::int64_t lastKernelLogHours() const;
    // The next audit throws.
    void failOnce();
    void hold();
    void release();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    SystemStorageAuditReport report_;
    mutable bool failNext_ = false;
    mutable int audits_ = 0;
    mutable std::int64_t lastKernelLogHours_ = 0;
    bool held_ = false;
};

// Records every tool run and answers by the tool's file name; a tool without an answer cannot be started.
class RecordingToolRunner final : public vyra::ExternalToolRunner {
public:
    struct Run {
        std::filesystem::path executable;
        std::vector<std::string> arguments;
    };

    bool isExecutableFile(const std::filesystem::path&) const override { return true; }
    vyra::VyraProcessResult run(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments) const override;

    void answer(const std::string& toolName, std::int32_t exitCode, std::string standardOutput,
                std::string standardError = "");
    std::vector<Run> runs() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, vyra::VyraProcessResult> answers_;
    mutable std::vector<Run> runs_;
};

// Records which applications were brought up; none runs.
class RecordingWorkspace final : public vyra::VyraWorkspace {
public:
    std::vector<vyra::VyraRunningApplication> runningApplications() override { return {}; }
    void activate(const vyra::VyraRunningApplication&) override {}
    bool openApplication(const std::filesystem::path& launcher, bool) override {
        openedApplications.push_back(launcher);
        return true;
    }

    std::vector<std::filesystem::path> openedApplications;
};

// A drive with one mounted volume per mount point given ("<id>s1", "<id>s2", …).
DriveDiagnosticReport makeDrive(const std::string& id, const std::string& name,
                                const std::vector<std::string>& mountPoints = {});
FailurePredictionAlert criticalWarning(const std::string& id);

// Records every call of the bench. Each call reports one progress (fraction 0.5) or stage ("Probing" / "Yokluyor"),
// then answers as its function says; a function may wait for the stop request with waitForStop().
class FakeBench final : public IntegrityBenchEngines {
public:
    struct Call {
        std::string operation;
        std::string target;
        std::string volumeName;
        std::optional<std::string> disk;
        std::int64_t size = 0;
        std::int64_t chunk = 0;
    };

    SmartSelfTestReport runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                                    const Flag& shouldCancel, const StageHandler& onStageUpdate) override;
    VolumeVerifyReport verifyVolume(const std::string& identifierOrMountPath, const std::string& volumeName) override;
    ThermalStressResult runThermalHealthBenchmark(const std::filesystem::path& targetDirectory,
                                                  const std::string& volumeName,
                                                  const std::optional<std::string>& diskBSDName,
                                                  std::int64_t sampleSizeMB,
                                                  const vyra::VyraProcessCancellation* cancellation,
                                                  const ProgressHandler<ferrow::DiskBenchmarkProgress>& onProgress) override;
    CapacityVerifyResult runIntegrityVerification(const std::filesystem::path& targetDirectory,
                                                  const std::string& volumeName, std::int64_t testSizeMB,
                                                  const Flag& shouldCancel,
                                                  const ProgressHandler<CapacityVerifyProgress>& onProgress) override;
    DataConsistencyResult verifyReadConsistency(const std::string& rootPath, const std::string& targetName,
                                                std::int64_t targetMegabytes, const Flag& shouldCancel,
                                                const ProgressHandler<DataConsistencyProgress>& onProgress) override;
    SustainedCacheProfileResult runProfile(const std::filesystem::path& targetDirectory, const std::string& volumeName,
                                           const std::optional<std::string>& diskBSDName, std::int64_t totalMegabytes,
                                           std::int64_t chunkMegabytes, const Flag& shouldCancel,
                                           const ProgressHandler<SustainedCacheProfileProgress>& onProgress) override;
    RandomSeekProfileResult runSeekProfile(const std::string& rootPath, const std::string& targetName,
                                           std::int64_t samplesPerTier, const Flag& shouldCancel,
                                           const ProgressHandler<RandomSeekProfileProgress>& onProgress) override;

    // Waits, at most ten seconds, until the stop request arrives.
    static void waitForStop(const Flag& shouldCancel);
    std::vector<Call> calls() const;

    // Set before the view model is made or while no test runs.
    std::function<SmartSelfTestReport(const Flag&)> selfTest = [](const Flag&) { return SmartSelfTestReport{}; };
    std::function<VolumeVerifyReport()> verify = [] { return VolumeVerifyReport{}; };
    std::function<ThermalStressResult(const vyra::VyraProcessCancellation*)> benchmark =
        [](const vyra::VyraProcessCancellation*) { return ThermalStressResult{}; };
    std::function<CapacityVerifyResult(const Flag&)> capacity = [](const Flag&) { return CapacityVerifyResult{}; };
    std::function<DataConsistencyResult(const Flag&)> consistency = [](const Flag&) { return DataConsistencyResult{}; };
    std::function<SustainedCacheProfileResult(const Flag&)> cacheProfile = [](const Flag&) {
        return SustainedCacheProfileResult{};
    };
    std::function<RandomSeekProfileResult(const Flag&)> seekProfile = [](const Flag&) {
        return RandomSeekProfileResult{};
    };

private:
    void record(Call call);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// Finds the events and reports it is given and records what it was asked.
class FakeForensics final : public StorageForensics {
public:
    KernelLogScan scanKernelDiskErrorLog(std::int64_t lastHours, std::int64_t maxEvents) const override;
    std::vector<StoragePanicEvent> scanRecentStoragePanics(std::int64_t withinDays, std::int64_t maxResults) const override;
    std::vector<std::filesystem::path> unreadablePanicFolders() const override;
    void setUnreadablePanicFolders(std::vector<std::filesystem::path> folders);
    bool readsAnyPanicFolder() const override;
    // Whether any report folder could be read (one can unless told otherwise).
    void setAnyPanicFolderReadable(bool readable);

    void setFindings(std::size_t kernelEvents, std::size_t panicReports);
    // Failed requests the log holds for one disk, beside those set above.
    void setDiskErrors(const std::string& diskID, KernelErrorCount count);
    // Whether the kernel log can be read at all (it can unless told otherwise).
    void setKernelLogReadable(bool readable);
    // "log <hours> <max>" and "panics <days> <max>", in call order.
    std::vector<std::string> requests() const;

private:
    mutable std::mutex mutex_;
    std::size_t kernelEvents_ = 0;
    std::map<std::string, KernelErrorCount> diskErrors_;
    bool kernelLogReadable_ = true;
    std::size_t panicReports_ = 0;
    std::vector<std::filesystem::path> unreadPanicFolders_;
    bool anyPanicFolderReadable_ = true;
    mutable std::vector<std::string> requests_;
};

class StudioFixture : public ::testing::Test {
protected:
    StudioFixture();
    ~StudioFixture() override;

    // The view model, made on first use so a test can prepare the stores first.
    RedidIvuzuvViewModel& viewModel();
    void destroyViewModel() { viewModel_.reset(); }
    StudioServices services();
    // Starts a refresh and lets its result arrive.
    void refresh();
    // Lets the results of the workers arrive.
    void runPosted();
    // Lets results arrive until `done` holds. `eachWithin` only guards against a worker that never answers: work
    // of the real machine (profiles, checks of a mounted image) waits as long as a loaded machine needs.
    void runPostedUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds eachWithin = std::chrono::minutes(5));
    void saveSettings(const SmartMonitorSettings& settings);

    testsupport::TempDir folder{"drevon-studio"};
    ManualScheduler scheduler;
    std::shared_ptr<FakeInspection> inspection = std::make_shared<FakeInspection>();
    std::shared_ptr<FakeSampler> sampler = std::make_shared<FakeSampler>();
    std::shared_ptr<FixedWriters> writers = std::make_shared<FixedWriters>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    // The desktop the studio is given: the recording one unless a test sets another.
    std::shared_ptr<StudioDesktop> studioDesktop;
    std::shared_ptr<FakeBench> bench = std::make_shared<FakeBench>();
    std::shared_ptr<FakeForensics> forensics = std::make_shared<FakeForensics>();
    std::shared_ptr<FakeSurfaceScanner> surfaceScanner = std::make_shared<FakeSurfaceScanner>();
    std::shared_ptr<FakeConfirmation> confirmation = std::make_shared<FakeConfirmation>();
    // Where the histories lie; set before the view model is made.
    std::filesystem::path historyFolder = folder.path();
    std::shared_ptr<DriveBaselineStore> baselineStore;
    std::shared_ptr<DriveLabelStore> labelStore;
    std::shared_ptr<SmartSettingsStore> settingsStore;
    std::shared_ptr<vyra::VyraLoginItemService> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeAudit> audit = std::make_shared<FakeAudit>();
    std::shared_ptr<RecordingToolRunner> tools = std::make_shared<RecordingToolRunner>();
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    // None: the studio asks nothing of the desktop about pelorin:// links.
    std::function<bool()> pelorinHandlerLookup;
    std::vector<std::filesystem::path> pelorinHandlerFolders;

private:
    std::unique_ptr<RedidIvuzuvViewModel> viewModel_;
};

}  // namespace drevon::app::testing
