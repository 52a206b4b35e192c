#include "DrevonAppTests/StudioFixture.hpp"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "HostPlatform/UserDefaults.hpp"

namespace drevon::app::testing {

std::vector<DriveDiagnosticReport> FakeInspection::inspectAllDrives(const SmartMonitorSettings&) const {
    std::unique_lock lock(mutex_);
    ++inspections_;
    released_.wait(lock, [this] { return !held_; });
    if (std::exchange(failNext_, false)) throw std::runtime_error("registry unreadable");
    return drives_;
}

void FakeInspection::failOnce() {
    std::lock_guard lock(mutex_);
    failNext_ = true;
}

void FakeInspection::setDrives(std::vector<DriveDiagnosticReport> drives) {
    std::lock_guard lock(mutex_);
    drives_ = std::move(drives);
}

int FakeInspection::inspections() const {
    std::lock_guard lock(mutex_);
    return inspections_;
}

void FakeInspection::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeInspection::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

void FakeSampler::reset() {}

std::optional<LiveDriveIOSample> FakeSampler::sampleDelta(std::string_view bsdName) {
    std::lock_guard lock(mutex_);
    sampled_.emplace_back(bsdName);
    LiveDriveIOSample sample;
    sample.readMBps = readMBps_;
    return sample;
}

void FakeSampler::setReadMBps(double value) {
    std::lock_guard lock(mutex_);
    readMBps_ = value;
}

std::vector<std::string> FakeSampler::sampledDrives() const {
    std::lock_guard lock(mutex_);
    return sampled_;
}

DriveDiagnosticReport makeDrive(const std::string& id, const std::string& name,
                                const std::vector<std::string>& mountPoints) {
    DriveDiagnosticReport report;
    report.id = id;
    report.physicalDisk.id = id;
    report.physicalDisk.mediaName = name;
    report.serialNumber = "SN-" + id;
    for (std::size_t index = 0; index < mountPoints.size(); ++index) {
        ferrow::DiskVolumeInfo volume;
        volume.id = id + "s" + std::to_string(index + 1);
        volume.wholeDiskID = id;
        volume.mountPoint = mountPoints[index];
        volume.isMounted = true;
        report.physicalDisk.volumes.push_back(volume);
    }
    return report;
}

FailurePredictionAlert criticalWarning(const std::string& id) {
    FailurePredictionAlert warning;
    warning.id = id;
    warning.severity = SmartAttributeSeverity::critical;
    return warning;
}

SurfaceScanSummary FakeSurfaceScanner::completeScan(std::int64_t badBlocks) {
    SurfaceScanSummary summary;
    summary.totalCells = 256;
    summary.completedCells = 256;
    summary.cellTiers.assign(256, SurfaceLatencyTier::excellent);
    summary.badBlockCount = badBlocks;
    summary.excellentCount = 256 - badBlocks;
    for (std::int64_t index = 0; index < badBlocks; ++index) {
        summary.cellTiers[static_cast<std::size_t>(index)] = SurfaceLatencyTier::badBlock;
        SurfaceBlockSample sample;
        sample.index = index;
        sample.tier = SurfaceLatencyTier::badBlock;
        sample.errnoCode = 5;
        summary.problematicBlocks.push_back(sample);
    }
    summary.isCompleted = true;
    return summary;
}

SurfaceScanSummary FakeSurfaceScanner::scan(Call call, const Flag& isPaused, const Flag& shouldCancel,
                                            const ProgressHandler& onProgress) const {
    auto summary = answer;
    summary.targetPath = call.path;
    summary.targetDisplayName = call.displayName;
    summary.mode = call.mode;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    if (failure) std::rethrow_exception(failure);
    auto snapshot = summary;
    snapshot.completedCells = 1;
    snapshot.isCompleted = false;
    if (onProgress) onProgress(snapshot);
    std::unique_lock lock(mutex_);
    while (held_ && !shouldCancel()) {
        if (isPaused() && !sawPause_) {
            sawPause_ = true;
            if (onProgress) onProgress(snapshot);  // tells the test that the pause arrived
        }
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    if (shouldCancel()) {
        summary.wasCancelled = true;
        summary.isCompleted = false;
        summary.completedCells = cellsBeforeStop;
    }
    return summary;
}

SurfaceScanSummary FakeSurfaceScanner::scanMountedVolumeFiles(const std::string& rootPath,
                                                              const std::string& displayName,
                                                              std::int64_t maxFilesToSample,
                                                              std::int64_t maxBytesPerFile, const Flag& isPaused,
                                                              const Flag& shouldCancel,
                                                              const ProgressHandler& onProgress) const {
    Call call;
    call.kind = "files";
    call.path = rootPath;
    call.displayName = displayName;
    call.mode = SurfaceScanMode::volumeFiles;
    call.maxFilesToSample = maxFilesToSample;
    call.maxBytesPerFile = maxBytesPerFile;
    return scan(std::move(call), isPaused, shouldCancel, onProgress);
}

SurfaceScanSummary FakeSurfaceScanner::scanDeepVolumeFiles(const std::string& rootPath,
                                                           const std::string& displayName, int gridCellCount,
                                                           std::optional<std::uint64_t>, const Flag& isPaused,
                                                           const Flag& shouldCancel,
                                                           const ProgressHandler& onProgress) const {
    Call call;
    call.kind = "deep";
    call.path = rootPath;
    call.displayName = displayName;
    call.mode = SurfaceScanMode::deepVolumeFiles;
    call.gridCellCount = gridCellCount;
    return scan(std::move(call), isPaused, shouldCancel, onProgress);
}

SurfaceScanSummary FakeSurfaceScanner::scanRawSource(const std::string& path, const std::string& displayName,
                                                     SurfaceScanMode mode, int gridCellCount,
                                                     double rangeStartPercent, double rangeEndPercent,
                                                     const std::set<std::string>& bootWholeDiskIDs,
                                                     const Flag& isPaused, const Flag& shouldCancel,
                                                     const ProgressHandler& onProgress) const {
    Call call;
    call.kind = "raw";
    call.path = path;
    call.displayName = displayName;
    call.mode = mode;
    call.gridCellCount = gridCellCount;
    call.rangeStartPercent = rangeStartPercent;
    call.rangeEndPercent = rangeEndPercent;
    call.bootDiskIDs = bootWholeDiskIDs;
    return scan(std::move(call), isPaused, shouldCancel, onProgress);
}

std::vector<BlockReVerifyResult> FakeSurfaceScanner::reVerifyProblematicBlocks(const SurfaceScanSummary&,
                                                                               int passes) const {
    std::unique_lock lock(mutex_);
    reVerifyPasses_.push_back(passes);
    changed_.wait(lock, [this] { return !held_; });
    if (failure) std::rethrow_exception(failure);
    return reVerifyAnswer;
}

void FakeSurfaceScanner::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeSurfaceScanner::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

std::vector<FakeSurfaceScanner::Call> FakeSurfaceScanner::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool FakeSurfaceScanner::sawPause() const {
    std::lock_guard lock(mutex_);
    return sawPause_;
}

std::vector<int> FakeSurfaceScanner::reVerifyPasses() const {
    std::lock_guard lock(mutex_);
    return reVerifyPasses_;
}

namespace {
std::string uniqueDefaultsDomain() {
    static std::atomic<int> counter{0};
    return "studio-tests-" + std::to_string(++counter);
}
}  // namespace

StudioFixture::StudioFixture()
    : baselineStore(std::make_shared<DriveBaselineStore>(folder.path())),
      labelStore(std::make_shared<DriveLabelStore>(folder.path())),
      settingsStore(std::make_shared<SmartSettingsStore>(host::UserDefaults(uniqueDefaultsDomain()))) {}

StudioFixture::~StudioFixture() {
    inspection->release();
    surfaceScanner->release();
    viewModel_.reset();
}

std::optional<std::filesystem::path> RecordingDesktop::nextChoice() {
    if (chosenPaths.empty()) return std::nullopt;
    auto chosen = chosenPaths.front();
    chosenPaths.erase(chosenPaths.begin());
    return chosen;
}

std::optional<std::filesystem::path> RecordingDesktop::chooseSaveLocation(const std::string& suggestedName,
                                                                          SaveFileType type) {
    saveRequests.push_back({suggestedName, type});
    return nextChoice();
}

std::optional<std::filesystem::path> RecordingDesktop::chooseFileOrFolder(const std::string& prompt) {
    openPrompts.push_back(prompt);
    return nextChoice();
}

bool RecordingDesktop::openURL(const std::string& url) {
    openedURLs.push_back(url);
    return urlHandlerPresent;
}

StudioServices StudioFixture::services() {
    return {
        .inspection = inspection,
        .liveIOMonitor = sampler,
        .processIOInspector = std::make_shared<NoWriters>(),
        .historyStore = std::make_shared<HealthHistoryStore>(historyFolder, 500),
        .surfaceHistoryStore = std::make_shared<SurfaceScanHistoryStore>(historyFolder, 50),
        .baselineStore = baselineStore,
        .labelStore = labelStore,
        .settingsStore = settingsStore,
        .notifier = notifier,
        .desktop = desktop,
        .loginItem = std::make_shared<FakeLoginItem>(),
        .logger = vyra::VyraAppLogger::shared("Drevon"),
        .surfaceScanner = surfaceScanner,
        .confirmation = confirmation,
    };
}

RedidIvuzuvViewModel& StudioFixture::viewModel() {
    if (!viewModel_) viewModel_ = std::make_unique<RedidIvuzuvViewModel>(scheduler, services());
    return *viewModel_;
}

void StudioFixture::refresh() {
    viewModel().refreshAllDrives();
    runPosted();
}

void StudioFixture::runPosted() { ASSERT_TRUE(scheduler.waitAndRunPosted()) << "no result came back"; }

void StudioFixture::saveSettings(const SmartMonitorSettings& settings) {
    viewModel().setSettings(settings);
    viewModel().saveSettings();
}

}  // namespace drevon::app::testing
