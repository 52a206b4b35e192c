#include "DrevonAppTests/StudioFixture.hpp"

#include <atomic>
#include <stdexcept>
#include <system_error>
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

SystemStorageAuditReport FakeAudit::runFullAudit(const SmartMonitorSettings&, std::int64_t includeKernelLogHours,
                                                 const SystemStorageAuditEngine::StageHandler& onStageUpdate) const {
    std::unique_lock lock(mutex_);
    ++audits_;
    lastKernelLogHours_ = includeKernelLogHours;
    released_.wait(lock, [this] { return !held_; });
    for (const auto* stage : {"Stage 1/3", "Stage 2/3", "Stage 3/3"}) {
        if (onStageUpdate) onStageUpdate(stage, std::string("Aşama ") + (stage + 6));
    }
    return report_;
}

void FakeAudit::setReport(SystemStorageAuditReport report) {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
}

int FakeAudit::audits() const {
    std::lock_guard lock(mutex_);
    return audits_;
}

std::int64_t FakeAudit::lastKernelLogHours() const {
    std::lock_guard lock(mutex_);
    return lastKernelLogHours_;
}

void FakeAudit::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeAudit::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

vyra::VyraProcessResult RecordingToolRunner::run(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& arguments) const {
    std::lock_guard lock(mutex_);
    runs_.push_back({executable, arguments});
    const auto found = answers_.find(executable.filename().string());
    if (found == answers_.end()) throw std::system_error(ENOENT, std::generic_category(), executable.string());
    return found->second;
}

void RecordingToolRunner::answer(const std::string& toolName, std::int32_t exitCode, std::string standardOutput,
                                 std::string standardError) {
    std::lock_guard lock(mutex_);
    vyra::VyraProcessResult result;
    result.exitCode = exitCode;
    result.stdout.assign(standardOutput.begin(), standardOutput.end());
    result.stderr.assign(standardError.begin(), standardError.end());
    answers_[toolName] = std::move(result);
}

std::vector<RecordingToolRunner::Run> RecordingToolRunner::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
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
    audit->release();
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
        .loginItem = loginItem,
        .logger = vyra::VyraAppLogger::shared("Drevon"),
        .systemAuditEngine = audit,
        .tools = tools,
        .workspace = workspace,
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
