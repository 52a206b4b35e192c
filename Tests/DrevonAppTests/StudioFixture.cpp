/*
 * Supplies test doubles for the services behind RedidIvuzuvViewModel, and a fixture that wires
 * them together. The doubles note how they are called and hand back answers the test has set, so
 * nothing here inspects a disk or starts a tool. Those with hold() and release() can park a call
 * in flight, which lets a test act while work is still running. Mutexes guard most of their
 * recorded calls and switches, because calls and test code may sit on different threads. A test
 * adjusts the fixture's members first, then asks for the view model, triggers work and runs the
 * posted results through the scheduler.
 */
#include "DrevonAppTests/StudioFixture.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <system_error>
#include <utility>

#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "HostPlatform/UserDefaults.hpp"

namespace drevon::app::testing {

// The call is counted before the wait, so a test can see from inspections() that one is in flight
// while held. Failure flag and drive list are read only after the wait, so failOnce() or
// setDrives() during a hold still affects the parked call.
std::vector<DriveDiagnosticReport> FakeInspection::inspectAllDrives(const SmartMonitorSettings&) const {
    std::unique_lock lock(mutex_);
    ++inspections_;
    // The wait gives up the mutex while parked, which is what lets release() and the setters get
    // in. The predicate also covers spurious wake-ups and the case where nothing is held, which
    // passes straight through.
    released_.wait(lock, [this] { return !held_; });
    // The exchange clears the flag as it reads it, so exactly one inspection throws and the next
    // returns drives again.
    if (std::exchange(failNext_, false)) throw std::runtime_error("registry unreadable");
    return drives_;
}

// A name found in nodes shows both names: with disk4 mapped to sdb the result is "/dev/sdb
// (disk4)". Without an entry it is just "/dev/disk4".
std::string FakeInspection::shownDevicePath(const std::string& bsdName) const {
    const auto node = nodes.find(bsdName);
    return node == nodes.end() ? "/dev/" + bsdName : "/dev/" + node->second + " (" + bsdName + ")";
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

// The inner scope drops the mutex before notifying, so a woken thread can take it at once. All
// waiters are woken, since several calls may be parked behind the same flag.
void FakeInspection::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

void FakeSampler::reset() {}

// The result is never empty, and only the read rate is set; the other fields keep their defaults.
// Repeated names are kept, so sampledDrives() shows how often and in what order drives were
// sampled.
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

// The lock lasts only for the append. The run methods report progress after this returns, so a
// handler may call calls() without deadlocking.
void FakeBench::record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<FakeBench::Call> FakeBench::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Polls because a cancel flag is only a function to ask and cannot wake a waiter. The ten-second
// limit keeps a test from hanging if cancellation never arrives. Both ways out look the same to
// the caller, so a test must check the cancellation itself. The steady clock keeps the limit
// independent of wall-clock changes.
void FakeBench::waitForStop(const Flag& shouldCancel) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shouldCancel() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The pattern shared by the bench runs that report progress: record the call, send one fixed
// update, then let the replaceable function (here selfTest) decide the result. That function gets
// the caller's stop signal, so it can block in waitForStop() until the test cancels. The handler
// is called without an emptiness check, so a callable one must be passed.
SmartSelfTestReport FakeBench::runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind,
                                           const Flag& shouldCancel, const StageHandler& onStageUpdate) {
    record({"selfTest", drive.id, "", std::nullopt, 0, 0});
    onStageUpdate("Probing", "Yokluyor");
    return selfTest(shouldCancel);
}

VolumeVerifyReport FakeBench::verifyVolume(const std::string& identifierOrMountPath, const std::string& volumeName) {
    record({"verify", identifierOrMountPath, volumeName, std::nullopt, 0, 0});
    return verify();
}

// Stopping works through a VyraProcessCancellation pointer here, not a Flag, so waitForStop() does
// not take it directly. The sample size lands in the fifth field of the recorded call.
ThermalStressResult FakeBench::runThermalHealthBenchmark(const std::filesystem::path& targetDirectory,
                                                         const std::string& volumeName,
                                                         const std::optional<std::string>& diskBSDName,
                                                         std::int64_t sampleSizeMB,
                                                         const vyra::VyraProcessCancellation* cancellation,
                                                         const ProgressHandler<ferrow::DiskBenchmarkProgress>& onProgress) {
    record({"benchmark", targetDirectory.string(), volumeName, diskBSDName, sampleSizeMB, 0});
    onProgress(ferrow::DiskBenchmarkProgress(0.5, "Writing", "Yazılıyor", 100));
    return benchmark(cancellation);
}

CapacityVerifyResult FakeBench::runIntegrityVerification(const std::filesystem::path& targetDirectory,
                                                         const std::string& volumeName, std::int64_t testSizeMB,
                                                         const Flag& shouldCancel,
                                                         const ProgressHandler<CapacityVerifyProgress>& onProgress) {
    record({"capacity", targetDirectory.string(), volumeName, std::nullopt, testSizeMB, 0});
    onProgress(CapacityVerifyProgress(0.5, "Writing", "Yazılıyor", 32, testSizeMB, 100, 0));
    return capacity(shouldCancel);
}

DataConsistencyResult FakeBench::verifyReadConsistency(const std::string& rootPath, const std::string& targetName,
                                                       std::int64_t targetMegabytes, const Flag& shouldCancel,
                                                       const ProgressHandler<DataConsistencyProgress>& onProgress) {
    record({"consistency", rootPath, targetName, std::nullopt, targetMegabytes, 0});
    onProgress(DataConsistencyProgress(0.5, "Reading", "Okunuyor", 1, 2, 1, 0, 0, "a.bin"));
    return consistency(shouldCancel);
}

// The only run that fills the last field of Call, with the chunk size; the others record 0 there.
// The progress update repeats the caller's total, so a test can match the two.
SustainedCacheProfileResult FakeBench::runProfile(const std::filesystem::path& targetDirectory,
                                                  const std::string& volumeName,
                                                  const std::optional<std::string>& diskBSDName,
                                                  std::int64_t totalMegabytes, std::int64_t chunkMegabytes,
                                                  const Flag& shouldCancel,
                                                  const ProgressHandler<SustainedCacheProfileProgress>& onProgress) {
    record({"cacheProfile", targetDirectory.string(), volumeName, diskBSDName, totalMegabytes, chunkMegabytes});
    onProgress(SustainedCacheProfileProgress(0.5, 256, totalMegabytes, 900, 41, "Writing", "Yazılıyor"));
    return cacheProfile(shouldCancel);
}

RandomSeekProfileResult FakeBench::runSeekProfile(const std::string& rootPath, const std::string& targetName,
                                                  std::int64_t samplesPerTier, const Flag& shouldCancel,
                                                  const ProgressHandler<RandomSeekProfileProgress>& onProgress) {
    record({"seekProfile", rootPath, targetName, std::nullopt, samplesPerTier, 0});
    onProgress(RandomSeekProfileProgress(0.5, "Seeking", "Aranıyor", 80, 160, 0.2));
    return seekProfile(shouldCancel);
}

// The request is logged before the readability check, so a refused read still shows up in
// requests(). With 5 kernel events and a limit of 3, the scan lists 3 blank events but counts 5.
KernelLogScan FakeForensics::scanKernelDiskErrorLog(std::int64_t lastHours, std::int64_t maxEvents) const {
    std::lock_guard lock(mutex_);
    requests_.push_back("log " + std::to_string(lastHours) + " " + std::to_string(maxEvents));
    if (!kernelLogReadable_) return {{}, lastHours, false};
    // Every error counted, the newest listed up to the number asked for, as the reader does.
    KernelLogScan scan{
        std::vector<KernelDiskLogEvent>(std::min<std::size_t>(kernelEvents_, static_cast<std::size_t>(maxEvents))),
        lastHours, true};
    if (kernelEvents_ > 0) {
        // Set before the per-disk counts are copied in, so an entry in diskErrors_ with the same
        // key would replace this one.
        scan.counted[KernelEventSource::drive][""] = {static_cast<std::int64_t>(kernelEvents_), 0};
    }
    // These counts add no listed events: setDiskErrors() changes only the tally, while the length
    // of the list follows setFindings().
    for (const auto& [disk, count] : diskErrors_) scan.counted[KernelEventSource::drive][disk] = count;
    return scan;
}

// Numbering starts at 1 and the limit cuts the tail: 3 reports with a limit of 2 give
// panic-1.panic and panic-2.panic. The paths are only text; no file is created for them.
std::vector<StoragePanicEvent> FakeForensics::scanRecentStoragePanics(std::int64_t withinDays,
                                                                      std::int64_t maxResults) const {
    std::lock_guard lock(mutex_);
    requests_.push_back("panics " + std::to_string(withinDays) + " " + std::to_string(maxResults));
    std::vector<StoragePanicEvent> reports(std::min<std::size_t>(panicReports_, static_cast<std::size_t>(maxResults)));
    for (std::size_t index = 0; index < reports.size(); ++index) {
        reports[index].fileName = "panic-" + std::to_string(index + 1) + ".panic";
        reports[index].filePath = "/Library/Logs/DiagnosticReports/" + reports[index].fileName;
    }
    return reports;
}

std::vector<std::filesystem::path> FakeForensics::unreadablePanicFolders() const {
    std::lock_guard lock(mutex_);
    return unreadPanicFolders_;
}

// Independent of setAnyPanicFolderReadable(): neither setter adjusts the other, so a test that
// wants a consistent picture has to set both.
void FakeForensics::setUnreadablePanicFolders(std::vector<std::filesystem::path> folders) {
    std::lock_guard lock(mutex_);
    unreadPanicFolders_ = std::move(folders);
}

bool FakeForensics::readsAnyPanicFolder() const {
    std::lock_guard lock(mutex_);
    return anyPanicFolderReadable_;
}

void FakeForensics::setAnyPanicFolderReadable(bool readable) {
    std::lock_guard lock(mutex_);
    anyPanicFolderReadable_ = readable;
}

void FakeForensics::setFindings(std::size_t kernelEvents, std::size_t panicReports) {
    std::lock_guard lock(mutex_);
    kernelEvents_ = kernelEvents;
    panicReports_ = panicReports;
}

// A second call for the same disk replaces its count instead of adding to it, and entries for
// other disks stay.
void FakeForensics::setDiskErrors(const std::string& diskID, KernelErrorCount count) {
    std::lock_guard lock(mutex_);
    diskErrors_[diskID] = count;
}

void FakeForensics::setKernelLogReadable(bool readable) {
    std::lock_guard lock(mutex_);
    kernelLogReadable_ = readable;
}

std::vector<std::string> FakeForensics::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Count and requested hours are stored before the wait, so both can be read while the audit is
// held. A failure set by failOnce() is thrown before the first stage, so a failed audit reports no
// stages.
SystemStorageAuditReport FakeAudit::runFullAudit(const SmartMonitorSettings&, std::int64_t includeKernelLogHours,
                                                 const SystemStorageAuditEngine::StageHandler& onStageUpdate) const {
    std::unique_lock lock(mutex_);
    ++audits_;
    lastKernelLogHours_ = includeKernelLogHours;
    released_.wait(lock, [this] { return !held_; });
    if (std::exchange(failNext_, false)) throw std::runtime_error("storage registry unreadable");
    for (const auto* stage : {"Stage 1/3", "Stage 2/3", "Stage 3/3"}) {
        // Skipping 6 characters drops "Stage " and keeps the fraction, so "Stage 2/3" gives "Aşama
        // 2/3"; a stage text with another prefix would break this. The handler runs with the mutex
        // held, so it must not call back into this FakeAudit.
        if (onStageUpdate) onStageUpdate(stage, std::string("Aşama ") + (stage + 6));
    }
    return report_;
}

void FakeAudit::setReport(SystemStorageAuditReport report) {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
}

void FakeAudit::failOnce() {
    std::lock_guard lock(mutex_);
    failNext_ = true;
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

// Answers are looked up by file name alone, so one answer serves a tool whatever folder it is
// called from. The run is recorded first, so a tool without an answer still appears in runs()
// before ENOENT is thrown, as for a program that does not exist.
vyra::VyraProcessResult RecordingToolRunner::run(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& arguments) const {
    std::lock_guard lock(mutex_);
    runs_.push_back({executable, arguments});
    const auto found = answers_.find(executable.filename().string());
    if (found == answers_.end()) throw std::system_error(ENOENT, std::generic_category(), executable.string());
    return found->second;
}

// Must be called before the tool is run. A later answer for the same name replaces the earlier
// one, and an answer is not used up, so repeated runs get the same result.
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

// Builds a mounted volume per mount point, numbered from 1. makeDrive("disk4", "X", {"/a", "/b"})
// gives volumes disk4s1 and disk4s2 and the serial SN-disk4. An empty list gives a drive with no
// volumes.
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

// The counts are kept consistent: 256 cells of 2,097,152 bytes make 536,870,912 bytes. With 3 bad
// blocks, cells 0 to 2 are bad, 253 are excellent and three samples are listed. badBlocks must lie
// between 0 and 256, because it indexes cellTiers and is subtracted from 256.
SurfaceScanSummary FakeSurfaceScanner::completeScan(std::int64_t badBlocks) {
    SurfaceScanSummary summary;
    summary.totalCells = 256;
    summary.completedCells = 256;
    summary.scannedBytes = 256 * 2'097'152;
    summary.totalBytes = summary.scannedBytes;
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

// Shared by the three scan entry points, which differ only in the Call they fill in. The order is
// record, throw if told to, send one progress snapshot, wait while held, then return the preset
// answer, marked as cancelled if a stop was asked for.
SurfaceScanSummary FakeSurfaceScanner::scan(Call call, const Flag& isPaused, const Flag& shouldCancel,
                                            const ProgressHandler& onProgress) const {
    auto summary = answer;
    // Path, name and mode are copied out before the call is moved into calls_; from then on only
    // summary may be used for them.
    summary.targetPath = call.path;
    summary.targetDisplayName = call.displayName;
    summary.mode = call.mode;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    if (failure) std::rethrow_exception(failure);
    // Applies only to file-based modes, so a raw scan of a path listed in foldersWithoutFiles
    // still succeeds.
    if (isFileBased(summary.mode) && foldersWithoutFiles.contains(summary.targetPath)) {
        throw SurfaceScanError::noReadableFilesFound(summary.targetPath);
    }
    // Only the cell count and the completed flag differ from the final answer, so bad blocks set
    // in answer already show in this first snapshot.
    auto snapshot = summary;
    snapshot.completedCells = 1;
    snapshot.isCompleted = false;
    if (onProgress) onProgress(snapshot);
    std::unique_lock lock(mutex_);
    // Wakes every millisecond because a pause or cancel flag does not signal changed_; only
    // release() does. Cancelling therefore ends a held scan without a release.
    while (held_ && !shouldCancel()) {
        // Only the first pause seen by this scanner is announced, since sawPause_ is not reset
        // between scans. The handler is called here with the mutex held, so it must not call
        // calls(), sawPause() or release().
        if (isPaused() && !sawPause_) {
            sawPause_ = true;
            if (onProgress) onProgress(snapshot);  // tells the test that the pause arrived
        }
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    // Checked outside the loop too, so a scan that was never held still ends as cancelled if the
    // flag is set by now. Apart from the two flags and the completed cells, the summary keeps the
    // numbers from answer.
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

// The optional number is ignored and does not reach the recorded Call, so a test cannot check it
// through calls().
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

// Range and boot disk IDs are recorded as given and not enforced, so a test checks what the caller
// passed, not whether a real scan would accept it.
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

// Passes are noted before the wait, so they can be read while the call is held. Unlike scan(),
// this ignores the cancel flag: once held, only release() lets it go on. It shares failure with
// scan(), so setting that makes both throw.
std::vector<BlockReVerifyResult> FakeSurfaceScanner::reVerifyProblematicBlocks(const SurfaceScanSummary&, int passes,
                                                                               const Flag&) const {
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
// Gives each fixture in the process its own settings domain, starting with studio-tests-1, so
// saved settings do not leak from one test into the next. The atomic counter keeps names distinct
// even if fixtures are built on several threads.
std::string uniqueDefaultsDomain() {
    static std::atomic<int> counter{0};
    return "studio-tests-" + std::to_string(++counter);
}
}  // namespace

// Members are initialised in the order of their declaration, so folder must be declared ahead of
// the stores that use its path.
StudioFixture::StudioFixture()
    : baselineStore(std::make_shared<DriveBaselineStore>(folder.path())),
      labelStore(std::make_shared<DriveLabelStore>(folder.path())),
      settingsStore(std::make_shared<SmartSettingsStore>(host::UserDefaults(uniqueDefaultsDomain()))) {}

// Held calls are released first, so that none stays parked in a double while the view model goes
// away. The view model is then destroyed explicitly, while the scheduler and the other members it
// was built with still exist.
StudioFixture::~StudioFixture() {
    inspection->release();
    audit->release();
    surfaceScanner->release();
    viewModel_.reset();
}

// Choices are used up in order, and both choosers draw from the same queue, so a test lists them
// in the order the dialogs will appear. An empty queue gives nullopt, as if the user had
// cancelled.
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

// The callback is kept, not called, so a test can look at the state between the request and its
// outcome. Files, URLs and reveals share one list of callbacks, answered in the order they were
// requested.
void RecordingDesktop::openFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) {
    openedFiles.push_back(file);
    unanswered_.push_back(std::move(answer));
}

void RecordingDesktop::openURL(const std::string& url, std::function<void(vyra::VyraLinkOutcome)> answer) {
    openedURLs.push_back(url);
    unanswered_.push_back(std::move(answer));
}

void RecordingDesktop::revealFile(const std::filesystem::path& file,
                                  std::function<void(vyra::VyraLinkOutcome)> answer) {
    revealedFiles.push_back(file);
    unanswered_.push_back(std::move(answer));
}

void RecordingDesktop::answerOpenings(vyra::VyraLinkOutcome outcome) {
    // The waiting list is emptied before a callback runs, so an opening requested from inside one
    // waits for the next answerOpenings() instead of growing the list being walked.
    answered_ = std::exchange(unanswered_, {});
    answerOpeningsAgain(outcome);
}

// Calls the last answered batch once more, so a test can check that a repeated answer does no
// harm. Before the first answerOpenings() there is nothing to call.
void RecordingDesktop::answerOpeningsAgain(vyra::VyraLinkOutcome outcome) {
    for (const auto& answer : answered_) answer(outcome);
}

// The doubles are shared with the fixture, so a test can go on steering them after the view model
// is built. The two history stores are made anew on each call over the same historyFolder. Members
// that get replaced, such as studioDesktop, must be set before this runs.
StudioServices StudioFixture::services() {
    return {
        .inspection = inspection,
        .liveIOMonitor = sampler,
        .processIOInspector = writers,
        .historyStore = std::make_shared<HealthHistoryStore>(historyFolder, 500),
        .surfaceHistoryStore = std::make_shared<SurfaceScanHistoryStore>(historyFolder, 50),
        .baselineStore = baselineStore,
        .labelStore = labelStore,
        .settingsStore = settingsStore,
        .notifier = notifier,
        .desktop = studioDesktop ? studioDesktop : desktop,
        .loginItem = loginItem,
        .logger = vyra::VyraAppLogger::shared("Drevon"),
        .bench = bench,
        .forensics = forensics,
        .systemAuditEngine = audit,
        .tools = tools,
        .workspace = workspace,
        .surfaceScanner = surfaceScanner,
        .confirmation = confirmation,
        .pelorinHandlerLookup = pelorinHandlerLookup,
        .pelorinHandlerFolders = pelorinHandlerFolders,
    };
}

// Built on first use, which gives a test time to change services beforehand. Later calls return
// the same object, so replacing a fixture member after that has no effect on it.
RedidIvuzuvViewModel& StudioFixture::viewModel() {
    if (!viewModel_) viewModel_ = std::make_unique<RedidIvuzuvViewModel>(scheduler, services());
    return *viewModel_;
}

// Returns once a posted batch has run; if inspection is held, no result can arrive, so such a test
// starts the refresh itself.
void StudioFixture::refresh() {
    viewModel().refreshAllDrives();
    runPosted();
}

// ASSERT_TRUE leaves only this helper, so the calling test records a failure but carries on with
// its next line.
void StudioFixture::runPosted() { ASSERT_TRUE(scheduler.waitAndRunPosted()) << "no result came back"; }

// The condition is checked first, so nothing is awaited if it already holds. eachWithin limits
// each round, not the whole loop: with 100 ms, five rounds may take up to half a second of
// waiting.
void StudioFixture::runPostedUntil(const std::function<bool()>& done, std::chrono::milliseconds eachWithin) {
    while (!done()) ASSERT_TRUE(scheduler.waitAndRunPosted(eachWithin)) << "no result came back";
}

void StudioFixture::saveSettings(const SmartMonitorSettings& settings) {
    viewModel().setSettings(settings);
    viewModel().saveSettings();
}

}  // namespace drevon::app::testing
