#pragma once
// A view model on a manual clock, with fake engines and desktop services and real stores in a private folder.

#include <condition_variable>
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

    void setDrives(std::vector<DriveDiagnosticReport> drives);
    int inspections() const;
    // The next inspection throws.
    void failOnce();
    // Until release(), every inspection waits.
    void hold();
    void release();

    std::optional<std::filesystem::path> smartctl;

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

class NoWriters final : public DiskWriterSource {
public:
    std::vector<ProcessDiskIOItem> topDiskWriters(std::int64_t, std::uint64_t) const override { return {}; }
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
    void revealFile(const std::filesystem::path& file) override { revealedFiles.push_back(file); }
    void openFile(const std::filesystem::path& file) override { openedFiles.push_back(file); }
    bool openURL(const std::string& url) override;

    // The answers of the next dialogs, first to last; a dialog without one is cancelled.
    std::vector<std::filesystem::path> chosenPaths;
    bool urlHandlerPresent = true;

    std::vector<SaveRequest> saveRequests;
    std::vector<std::string> openPrompts;
    std::vector<std::string> copiedTexts;
    std::vector<std::filesystem::path> revealedFiles;
    std::vector<std::filesystem::path> openedFiles;
    std::vector<std::string> openedURLs;

private:
    std::optional<std::filesystem::path> nextChoice();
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
    std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary,
                                                               int passes) const override;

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

// A drive with one mounted volume per mount point given ("<id>s1", "<id>s2", …).
DriveDiagnosticReport makeDrive(const std::string& id, const std::string& name,
                                const std::vector<std::string>& mountPoints = {});
FailurePredictionAlert criticalWarning(const std::string& id);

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
    void saveSettings(const SmartMonitorSettings& settings);

    testsupport::TempDir folder{"drevon-studio"};
    ManualScheduler scheduler;
    std::shared_ptr<FakeInspection> inspection = std::make_shared<FakeInspection>();
    std::shared_ptr<FakeSampler> sampler = std::make_shared<FakeSampler>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    std::shared_ptr<FakeSurfaceScanner> surfaceScanner = std::make_shared<FakeSurfaceScanner>();
    std::shared_ptr<FakeConfirmation> confirmation = std::make_shared<FakeConfirmation>();
    // Where the histories lie; set before the view model is made.
    std::filesystem::path historyFolder = folder.path();
    std::shared_ptr<DriveBaselineStore> baselineStore;
    std::shared_ptr<DriveLabelStore> labelStore;
    std::shared_ptr<SmartSettingsStore> settingsStore;

private:
    std::unique_ptr<RedidIvuzuvViewModel> viewModel_;
};

}  // namespace drevon::app::testing
