// The surface scan tab on the simulated Mac mini with a failing hard disk, at the studio's smallest and default
// tab widths: before any scan, while a raw scan opens its target, in the middle of it (with the sidebar), after two
// finished scans with bad blocks (so the comparison with the previous scan shows), after a raw read refused for want
// of rights, a deep scan of a folder stopped part way, one of a folder that filled only part of the grid, and one
// of a folder with unreadable blocks in its files, before and after re-reading them. The raw scans are scripted: a
// tired disk whose speed falls towards the inner zone and whose bad blocks sit in one cluster. The stopped deep
// scan is the real one, reading a folder of the program's own.
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/SmartSidebarView.hpp"
#include "DrevonApp/Views/SurfaceScanView.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;

constexpr std::int64_t cells = 256;
constexpr std::uint64_t diskBytes = 1'000'204'886'016;

SurfaceLatencyTier tierOf(std::int64_t cell, std::int64_t badBlocks) {
    if (cell >= 180 && cell < 180 + badBlocks) return SurfaceLatencyTier::badBlock;
    if (cell == 178 || cell == 179) return SurfaceLatencyTier::criticalDelay;
    if (cell % 53 == 7 || cell == 177) return SurfaceLatencyTier::verySlow;
    if (cell % 17 == 3) return SurfaceLatencyTier::slow;
    if (cell % 5 == 1) return SurfaceLatencyTier::good;
    return SurfaceLatencyTier::excellent;
}

double latencyOf(SurfaceLatencyTier tier, std::int64_t cell) {
    const double wobble = static_cast<double>(cell % 7) / 7;
    switch (tier) {
        case SurfaceLatencyTier::excellent: return 1.2 + 3 * wobble;
        case SurfaceLatencyTier::good: return 6 + 12 * wobble;
        case SurfaceLatencyTier::slow: return 24 + 60 * wobble;
        case SurfaceLatencyTier::verySlow: return 140 + 300 * wobble;
        case SurfaceLatencyTier::criticalDelay: return 620 + 900 * wobble;
        case SurfaceLatencyTier::badBlock: return 2150;
        case SurfaceLatencyTier::untested: break;
    }
    return 0;
}

// A raw scan of the disk with `completed` of its cells read.
SurfaceScanSummary tiredDiskScan(std::int64_t completed, std::int64_t badBlocks) {
    SurfaceScanSummary summary;
    summary.mode = SurfaceScanMode::fullLinear;
    summary.totalBytes = diskBytes;
    summary.totalCells = cells;
    summary.completedCells = completed;
    summary.rangeEndPercent = 100;
    summary.scannedBytes = diskBytes / cells * static_cast<std::uint64_t>(completed);
    summary.cellTiers.assign(cells, SurfaceLatencyTier::untested);
    std::vector<double> latencies;
    for (std::int64_t cell = 0; cell < completed; ++cell) {
        const auto tier = tierOf(cell, badBlocks);
        SurfaceBlockSample sample;
        sample.index = cell;
        sample.byteOffset = diskBytes / cells * static_cast<std::uint64_t>(cell);
        sample.byteLength = 1'048'576;
        sample.tier = tier;
        sample.latencyMs = latencyOf(tier, cell);
        const double speed = 182 - 0.36 * static_cast<double>(cell) + static_cast<double>(cell % 9);
        sample.throughputMBps = tier == SurfaceLatencyTier::badBlock ? 0 : speed;
        if (tier == SurfaceLatencyTier::badBlock) sample.errnoCode = 5;
        summary.cellTiers[static_cast<std::size_t>(cell)] = tier;
        summary.cellSamples.push_back(sample);
        summary.throughputCurveMBps.push_back(sample.throughputMBps > 0 ? sample.throughputMBps : speed * 0.4);
        latencies.push_back(sample.latencyMs);
        switch (tier) {
            case SurfaceLatencyTier::excellent: ++summary.excellentCount; break;
            case SurfaceLatencyTier::good: ++summary.goodCount; break;
            case SurfaceLatencyTier::slow: ++summary.slowCount; break;
            case SurfaceLatencyTier::verySlow: ++summary.verySlowCount; break;
            case SurfaceLatencyTier::criticalDelay: ++summary.criticalDelayCount; break;
            case SurfaceLatencyTier::badBlock: ++summary.badBlockCount; break;
            case SurfaceLatencyTier::untested: break;
        }
        if (tier >= SurfaceLatencyTier::verySlow) summary.problematicBlocks.push_back(sample);
    }
    const auto percentiles = SurfaceScanSummary::computeLatencyPercentiles(latencies);
    summary.p50LatencyMs = percentiles.p50;
    summary.p95LatencyMs = percentiles.p95;
    summary.p99LatencyMs = percentiles.p99;
    if (!latencies.empty()) {
        double total = 0;
        for (const auto latency : latencies) total += latency;
        summary.avgLatencyMs = total / static_cast<double>(latencies.size());
        double speeds = 0;
        for (const auto speed : summary.throughputCurveMBps) speeds += speed;
        summary.avgThroughputMBps = speeds / static_cast<double>(summary.throughputCurveMBps.size());
    }
    const auto zones = SurfaceScanSummary::computeOuterInnerZoneSpeeds(summary.throughputCurveMBps);
    summary.outerZoneAvgMBps = zones.outer;
    summary.innerZoneAvgMBps = zones.inner;
    summary.isCompleted = completed == cells;
    summary.scannedAt = std::chrono::system_clock::now();
    if (!summary.isCompleted) {
        summary.etaSeconds = 4 * 3600 + 1325;
        summary.currentItemLabel = "/dev/rdisk1 · LBA " + std::to_string(summary.scannedBytes / 512);
    }
    return summary;
}

// Answers a raw scan with the tired disk: finished with the bad blocks it is told, or, while `midScan` is set,
// reporting a third of it and then waiting to be stopped.
class ScriptedScanner final : public SurfaceScanEngine {
public:
    SurfaceScanSummary scanMountedVolumeFiles(const std::string&, const std::string&, std::int64_t, std::int64_t,
                                              const Flag&, const Flag&, const ProgressHandler&) const override {
        return {};
    }
    // The real deep scan, stopped once it made `deepChecksBeforeStop` pause-and-cancel checks.
    SurfaceScanSummary scanDeepVolumeFiles(const std::string& rootPath, const std::string& displayName, int cells,
                                           std::optional<std::uint64_t> maxTotalBytes, const Flag& isPaused,
                                           const Flag&, const ProgressHandler& onProgress) const override {
        if (deepFailingFiles) {
            // Every block of a folder of photographs read, four of them unreadable: the sector log offers all its
            // buttons.
            auto summary = tiredDiskScan(cells, 4);
            summary.mode = SurfaceScanMode::deepVolumeFiles;
            summary.targetPath = rootPath;
            summary.targetDisplayName = displayName;
            summary.scannedFilesCount = cells;
            summary.readWholeFolder = true;
            for (auto& block : summary.problematicBlocks) {
                block.filePath = fmt::format("{}/Fotoğraflar 2024 — Düğün ve Nişan/IMG_2024_06_{:04}.CR3", rootPath,
                                             block.index);
            }
            for (auto& sample : summary.cellSamples) {
                sample.filePath = fmt::format("{}/Fotoğraflar 2024 — Düğün ve Nişan/IMG_2024_06_{:04}.CR3", rootPath,
                                              sample.index);
            }
            onProgress(summary);
            return summary;
        }
        if (deepPartialGrid) {
            // A folder of 41 files, read whole: the grid's other cells hold no data of it.
            auto summary = tiredDiskScan(41, 0);
            summary.mode = SurfaceScanMode::deepVolumeFiles;
            summary.targetPath = rootPath;
            summary.targetDisplayName = displayName;
            summary.totalBytes = summary.scannedBytes;
            summary.scannedFilesCount = 41;
            summary.readWholeFolder = true;
            summary.isCompleted = true;
            summary.etaSeconds = 0;
            summary.currentItemLabel.clear();
            onProgress(summary);
            return summary;
        }
        int checks = 0;
        return SurfaceLatencyScanner().scanDeepVolumeFiles(rootPath, displayName, cells, maxTotalBytes, isPaused,
                                                           [&] { return ++checks > deepChecksBeforeStop; }, onProgress);
    }
    SurfaceScanSummary scanRawSource(const std::string& path, const std::string& displayName, SurfaceScanMode mode, int,
                                     double, double, const std::set<std::string>&, const Flag&,
                                     const Flag& shouldCancel, const ProgressHandler& onProgress) const override {
        if (refuseRawRead) {
            using E = pelorin::RawDeviceAccessError;
            throw E(E::TccPermissionRequired{path, "Permission denied"});
        }
        auto summary = tiredDiskScan(midScan ? 97 : cells, badBlocks);
        summary.targetPath = path;
        summary.targetDisplayName = displayName;
        summary.mode = mode;
        onProgress(summary);
        if (!midScan) return summary;
        while (!shouldCancel()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        summary.wasCancelled = true;
        return summary;
    }
    // The two unreadable blocks that stay unreadable, the others passing hiccups.
    std::vector<BlockReVerifyResult> reVerifyProblematicBlocks(const SurfaceScanSummary& summary, int passes,
                                                               const Flag&) const override {
        std::vector<BlockReVerifyResult> results;
        for (const auto& block : summary.problematicBlocks) {
            BlockReVerifyResult result;
            result.sample = block;
            result.passesRun = passes;
            result.isConfirmedPermanentFault = block.tier == SurfaceLatencyTier::badBlock && block.index < 182;
            result.errorCount = result.isConfirmedPermanentFault ? passes : 0;
            results.push_back(result);
        }
        return results;
    }
    bool holdsFilesToRead(const std::string&, std::uint64_t, const Flag&, const Flag&) const override {
        return true;
    }

    bool deepFailingFiles = false;
    bool deepPartialGrid = false;
    bool midScan = false;
    bool refuseRawRead = false;
    std::int64_t badBlocks = 0;
    int deepChecksBeforeStop = 0;
};

struct Studio {
    ManualScheduler scheduler;
    std::shared_ptr<ScriptedScanner> scanner = std::make_shared<ScriptedScanner>();
    std::unique_ptr<RedidIvuzuvViewModel> viewModel;

    void runUntil(const std::function<bool()>& done) {
        // The machine is shared: a worker may take a while.
        while (!done() && scheduler.waitAndRunPosted(std::chrono::minutes(2))) {
        }
    }

    void scan() {
        viewModel->startSurfaceScan();
        if (scanner->midScan) {
            runUntil([&] { return viewModel->surfaceSummary() && viewModel->surfaceSummary()->completedCells > 0; });
        } else {
            runUntil([&] { return !viewModel->isSurfaceScanning(); });
        }
    }
};

std::unique_ptr<Studio> studioOnFailingMacMini() {
    ::setenv(std::string(host::kHostFixtureVariable).c_str(),
             testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").c_str(), 1);
    auto studio = std::make_unique<Studio>();
    auto services = StudioServices::standard();
    services.surfaceScanner = studio->scanner;
    studio->viewModel = std::make_unique<RedidIvuzuvViewModel>(studio->scheduler, services);
    studio->viewModel->refreshAllDrives();
    studio->runUntil([&] { return !studio->viewModel->isLoadingDrives(); });
    for (const auto& report : studio->viewModel->driveReports()) {
        if (report.mediumKind != DriveMediumKind::hdd) continue;
        studio->viewModel->setSelectedDriveID(report.id);
        break;
    }
    studio->viewModel->setSurfaceScanMode(SurfaceScanMode::fullLinear);
    return studio;
}

void shootTab(Studio& studio, const std::string& name, int height) {
    for (const int width : {760, 1020}) {
        for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
            for (const bool dark : {false, true}) {
                testsupport::writeScreenshot(
                    {"surfacetab", name + "-" + std::to_string(width), QSize(width, height), 1, language, dark}, [&] {
                        studio.viewModel->setLanguage(language);
                        auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepCyan);
                        auto* column = new QVBoxLayout(ground.get());
                        column->setContentsMargins(0, 0, 0, 0);
                        column->addWidget(new SurfaceScanView(*studio.viewModel));
                        return std::unique_ptr<QWidget>(std::move(ground));
                    });
            }
        }
    }
}

}  // namespace

int main() {
    return testsupport::runScreenshotProgram("surfacetab", [] {
        {
            auto studio = studioOnFailingMacMini();
            shootTab(*studio, "idle", 720);
            studio->scanner->midScan = true;
            // Started, before the scanner's first word arrives.
            studio->viewModel->startSurfaceScan();
            shootTab(*studio, "preparing", 1000);
            studio->runUntil([&] { return studio->viewModel->surfaceSummary()->completedCells > 0; });
            shootTab(*studio, "mid-scan", 1150);
            // The sidebar's surface entry says the scan runs.
            testsupport::writeEveryLook("surfacetab", "sidebar-mid-scan", [&] {
                studio->viewModel->setLanguage(vyra::VyraLanguage::current());
                return std::unique_ptr<QWidget>(new SmartSidebarView(*studio->viewModel));
            }, QSize(248, 587), 2);
            studio->viewModel->cancelSurfaceScan();
            studio->runUntil([&] { return !studio->viewModel->isSurfaceScanning(); });
        }
        {
            auto studio = studioOnFailingMacMini();
            studio->scanner->badBlocks = 1;
            studio->scan();
            studio->scanner->badBlocks = 4;
            studio->scan();
            studio->viewModel->setSelectedSurfaceCellIndex(181);
            shootTab(*studio, "finished-bad-blocks", 1700);
        }
        {
            // The raw device refused for want of rights: the banner says what to do, whole.
            auto studio = studioOnFailingMacMini();
            studio->scanner->refuseRawRead = true;
            studio->scan();
            shootTab(*studio, "rights-refused", 720);
        }
        // 32 files of 1 MiB, a deep scan stopped after about a third of them: the figures show how far it got.
        testsupport::TempDir folder("surfacetab-deep");
        for (int i = 0; i < 32; ++i) {
            testsupport::writeFile(folder / fmt::format("part-{:02}.bin", i), std::string(1'048'576, 'd'));
        }
        auto studio = studioOnFailingMacMini();
        studio->scanner->deepChecksBeforeStop = 32 + 3 * 10;  // the stat walk, then three checks a file
        studio->viewModel->setSurfaceCustomPath(folder.path().string());
        studio->viewModel->setSurfaceScanMode(SurfaceScanMode::deepVolumeFiles);
        studio->scan();
        shootTab(*studio, "stopped-deep-scan", 1150);
        // A finished deep scan of a folder that filled only part of the grid: the header's longest figures.
        studio->scanner->deepPartialGrid = true;
        studio->scan();
        shootTab(*studio, "finished-deep-scan-partial-grid", 1150);
        // A folder with unreadable blocks in its files: every button of the sector log, and the inspector of one
        // of the blocks; then the verdict of re-reading them.
        studio->scanner->deepPartialGrid = false;
        studio->scanner->deepFailingFiles = true;
        studio->scan();
        studio->viewModel->setSelectedSurfaceCellIndex(181);
        shootTab(*studio, "failing-folder-every-button", 2100);
        studio->viewModel->reVerifyProblematicSurfaceBlocks();
        studio->runUntil([&] { return !studio->viewModel->isReVerifyingBlocks(); });
        shootTab(*studio, "failing-folder-re-verified", 2150);
    });
}
