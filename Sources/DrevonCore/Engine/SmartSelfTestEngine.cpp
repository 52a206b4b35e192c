#include "DrevonCore/Engine/SmartSelfTestEngine.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Paths.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/Uuid.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon {
namespace {

struct ProbeBudget {
    std::int64_t files;
    std::int64_t bytesPerFile;
};

constexpr ProbeBudget kShortProbe{48, 524'288};
constexpr ProbeBudget kExtendedProbe{160, 2'097'152};
constexpr double kMinFreePercent = 10;
constexpr double kMinElapsedSeconds = 0.01;

bool isSet(const SmartSelfTestEngine::Flag& flag) { return flag && flag(); }

SmartSelfTestStageResult hardwareStage(std::string_view argument) {
    return {"hw-selftest",
            "Hardware Controller Self-Test Triggered",
            "Donanım Denetleyicisi Self-Test Başlatıldı",
            true,
            fmt::format("Drive firmware accepted `smartctl -t {}` self-test command.", argument),
            fmt::format("Disk donanım yazılımı `smartctl -t {}` komutunu kabul etti.", argument),
            std::nullopt};
}

SmartSelfTestStageResult smartKernelStage(const DriveDiagnosticReport& drive) {
    const auto errors = drive.kernelTelemetry
                            ? host::saturatingAdd(drive.kernelTelemetry->readErrors, drive.kernelTelemetry->writeErrors)
                            : 0;
    SmartSelfTestStageResult stage{"smart-kernel", "S.M.A.R.T. & Kernel I/O Health Check",
                                   "S.M.A.R.T. ve Çekirdek G/Ç Sağlık Kontrolü", false, "", "", std::nullopt};
    stage.passed = !drive.hasCriticalRisk() && errors == 0;
    if (stage.passed) {
        const auto score = drive.healthScore ? fmt::format("{}%", *drive.healthScore) : "OK";
        // Counts nobody read are said to be unread, not zero.
        const bool kernelRead = drive.hasKernelErrorCounters();
        const bool mediaRead = drive.hasSectorCount();
        stage.detailEN = fmt::format(
            "Health {}, {}, {}.", score, kernelRead ? "0 kernel I/O errors" : "kernel I/O error counters not reported",
            mediaRead ? fmt::format("{} media errors", drive.mediaAndBadSectorCount)
                      : "media errors not reported (no S.M.A.R.T.)");
        stage.detailTR = fmt::format(
            "Sağlık {}, {}, {}.", score,
            kernelRead ? "0 çekirdek G/Ç hatası" : "çekirdek G/Ç hata sayaçları bildirilmiyor",
            mediaRead ? fmt::format("{} medya hatası", drive.mediaAndBadSectorCount)
                      : "medya hataları bildirilmiyor (S.M.A.R.T. yok)");
    } else {
        stage.detailEN = fmt::format("Detected critical S.M.A.R.T. alerts or {} kernel I/O errors.", errors);
        stage.detailTR = fmt::format("Kritik S.M.A.R.T. uyarısı veya {} çekirdek G/Ç hatası tespit edildi.", errors);
    }
    return stage;
}

SmartSelfTestStageResult surfaceStage(const SurfaceScanSummary& summary) {
    return {"surface-probe",
            fmt::format("Read-Only Surface Probe ({} blocks)", summary.completedCells),
            fmt::format("Salt-Okunur Yüzey Sondajı ({} blok)", summary.completedCells),
            summary.badBlockCount == 0 && summary.criticalDelayCount == 0,
            fmt::sprintf("Bad=%d · Avg %.2f ms · Max %.2f ms · %.0f MB/s", summary.badBlockCount,
                         summary.avgLatencyMs, summary.maxLatencyMs, summary.avgThroughputMBps),
            fmt::sprintf("Bozuk=%d · Ort. %.2f ms · Maks. %.2f ms · %.0f MB/s", summary.badBlockCount,
                         summary.avgLatencyMs, summary.maxLatencyMs, summary.avgThroughputMBps),
            std::nullopt};
}

// A probe that could not run says nothing against the drive: it is skipped, not failed.
SmartSelfTestStageResult skippedSurfaceStage(const std::string& reason) {
    return {"surface-probe",
            "Read-Only Surface Probe",
            "Salt-Okunur Yüzey Sondajı",
            true,
            "Skipped file surface probe (" + reason + ").",
            "Dosya yüzey sondajı atlandı (" + reason + ").",
            true};
}

// A verification that could not look at the volume is skipped, with the reason it gives.
SmartSelfTestStageResult verifyStage(const VolumeVerifyReport& verify) {
    return {"fs-verify",          "Filesystem Integrity Verification",
            "Dosya Sistemi Yapı Doğrulaması", verify.passed || verify.wasNotChecked(),
            verify.summaryEN,     verify.summaryTR,
            verify.wasNotChecked() ? std::optional<bool>(true) : std::nullopt};
}

// The details of the skipped stages, which say why each could not run.
std::string skipReasons(const std::vector<SmartSelfTestStageResult>& stages, bool turkish) {
    std::string reasons;
    for (const auto& stage : stages) {
        if (!stage.wasSkipped()) continue;
        if (!reasons.empty()) reasons += ' ';
        reasons += turkish ? stage.detailTR : stage.detailEN;
    }
    return reasons;
}

SmartSelfTestStageResult containerStage(const PartitionContainerHealth& container) {
    const auto total = container.capacityTotalBytes;
    const bool measurable = total >= 1;
    const double percent =
        measurable ? static_cast<double>(container.capacityFreeBytes) / static_cast<double>(total) * 100 : 0;
    // A free count above the total (bad data) gives more than 100 %, which still counts as room.
    const bool passed = !measurable || (percent >= 0 && std::min(percent, 100.0) >= kMinFreePercent);
    const double shown = std::clamp(percent, 0.0, 100.0);
    const auto freeText = vyra::VyraByteFormatter::format(container.capacityFreeBytes);
    const bool fileVault = container.hasFileVaultEnabled;
    return {"apfs-free",
            "APFS Container & Wear-Leveling Headroom",
            "APFS Konteyneri ve Boş Alan Sağlığı",
            passed,
            fmt::sprintf("%.1f%% free (%s) · Snapshots: %d · FileVault: %s", shown, freeText,
                         container.localSnapshotCount, fileVault ? "ON" : "OFF"),
            fmt::sprintf("%%%.1f boş (%s) · Snapshot: %d · FileVault: %s", shown, freeText,
                         container.localSnapshotCount, fileVault ? "AÇIK" : "KAPALI"),
            std::nullopt};
}

}  // namespace

SmartSelfTestEngine::SmartSelfTestEngine()
    : SmartSelfTestEngine(SurfaceLatencyScanner(), VolumeIntegrityEngine(), ExternalToolRunner::system()) {}

SmartSelfTestEngine::SmartSelfTestEngine(SurfaceLatencyScanner surfaceScanner, VolumeIntegrityEngine integrityEngine,
                                         std::shared_ptr<const ExternalToolRunner> tools)
    : surfaceScanner_(std::move(surfaceScanner)),
      integrityEngine_(std::move(integrityEngine)),
      tools_(std::move(tools)) {}

SmartSelfTestReport SmartSelfTestEngine::runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                                                     const Flag& shouldCancel,
                                                     const StageHandler& onStageUpdate) const {
    const auto start = std::chrono::steady_clock::now();
    const bool extended = kind == SmartSelfTestKind::extended;
    const auto volume = drive.firstMountedVolume();
    const bool probesSurface = volume.has_value();
    const bool checksFileSystem = (extended && volume) || drive.partitionHealth;
    const auto smartctl = SmartDiagnosticsEngine::locateSmartctl(*tools_);
    // Numbered by what this drive will go through, as its report counts them: a drive without a volume is
    // not told of stages it skips, and the drive's own self-test is a stage once the drive accepted it.
    int stageCount = int{smartctl.has_value()} + 1 + int{probesSurface} + int{checksFileSystem};
    int stageNumber = 0;
    const auto announce = [&](std::string_view en, std::string_view tr) {
        ++stageNumber;
        if (onStageUpdate) {
            onStageUpdate(fmt::format("Stage {}/{}: {}", stageNumber, stageCount, en),
                          fmt::format("Aşama {}/{}: {}", stageNumber, stageCount, tr));
        }
    };
    std::vector<SmartSelfTestStageResult> stages;
    bool usedHardwareTest = false;

    if (smartctl) {
        announce("Starting the drive's own hardware self-test…", "Diskin kendi donanım self-testi başlatılıyor…");
        const auto argument = smartctlTestName(kind);
        try {
            const auto result = tools_->run(*smartctl, {"-t", std::string(argument), "/dev/" + drive.id});
            if (result.exitCode == 0) {
                usedHardwareTest = true;
                stages.push_back(hardwareStage(argument));
            }
        } catch (const std::exception&) {
            // A smartctl that cannot start is one that is not there.
        }
        if (!usedHardwareTest) {
            // Refused: not a stage of the report, so the count starts again without it.
            --stageCount;
            --stageNumber;
        }
    }
    announce("Checking S.M.A.R.T. & Kernel I/O Driver counters…",
             "S.M.A.R.T. ve Çekirdek G/Ç hata sayaçları denetleniyor…");
    stages.push_back(smartKernelStage(drive));

    if (probesSurface && !isSet(shouldCancel)) {
        announce("Running read-only surface latency spot check…",
                 "Salt-okunur yüzey gecikme ve bozuk blok kontrolü yapılıyor…");
        // The system volume's own files are mostly sealed and unreadable; the user's are not.
        const auto root = *volume->mountPoint == "/" ? host::paths::home().string() : *volume->mountPoint;
        const auto budget = extended ? kExtendedProbe : kShortProbe;
        try {
            stages.push_back(surfaceStage(surfaceScanner_.scanMountedVolumeFiles(
                root, volume->name, budget.files, budget.bytesPerFile, {}, shouldCancel, {})));
        } catch (const SurfaceScanError& error) {
            stages.push_back(skippedSurfaceStage(error.localizedDescription()));
        } catch (const std::exception& error) {
            stages.push_back(skippedSurfaceStage(error.what()));
        }
    }

    if (checksFileSystem && !isSet(shouldCancel)) {
        announce("Checking filesystem & partition health…", "Dosya sistemi ve bölüm sağlığı denetleniyor…");
        if (extended && volume) {
            stages.push_back(verifyStage(integrityEngine_.verifyVolume(*volume->mountPoint, volume->name)));
        } else {
            stages.push_back(containerStage(*drive.partitionHealth));
        }
    }

    SmartSelfTestReport report;
    report.id = host::Uuid::random();
    report.diskID = drive.id;
    report.driveName = drive.displayName();
    report.kind = kind;
    report.usedHardwareControllerTest = usedHardwareTest;
    report.stages = std::move(stages);
    const auto [succeeded, failed, skipped] = report.stageCounts();
    const auto stageTotal = report.stages.size();
    const bool passed = failed == 0;
    report.passed = passed;
    if (skipped > 0) {
        // A skipped stage proved nothing: the counts and the reasons say what was and was not checked.
        const auto verdictEN = passed ? fmt::format("{} PASSED", titleEN(kind))
                                      : fmt::format("{} FLAGGED {} ISSUE(S)", titleEN(kind), failed);
        const auto verdictTR = passed ? fmt::format("{} BAŞARILI", titleTR(kind))
                                      : fmt::format("{} {} SORUN TESPİT ETTİ", titleTR(kind), failed);
        report.summaryEN = fmt::format("{}: {} of {} diagnostic stages succeeded, {} failed, {} skipped. {}", verdictEN,
                                       succeeded, stageTotal, failed, skipped, skipReasons(report.stages, false));
        report.summaryTR = fmt::format("{}: {} tanı aşamasının {} tanesi geçti, {} tanesi başarısız, {} tanesi "
                                       "atlandı. {}",
                                       verdictTR, stageTotal, succeeded, failed, skipped,
                                       skipReasons(report.stages, true));
    } else if (passed) {
        report.summaryEN = fmt::format("{} PASSED: All {} diagnostic stages succeeded with zero hardware errors.",
                                       titleEN(kind), stageTotal);
        report.summaryTR = fmt::format("{} BAŞARILI: {} tanı aşamasının tamamı donanım hatası olmadan geçti.",
                                       titleTR(kind), stageTotal);
    } else {
        report.summaryEN = fmt::format("{} FLAGGED {} ISSUE(S): Inspect failing stages and back up critical data.",
                                       titleEN(kind), failed);
        report.summaryTR = fmt::format(
            "{} {} SORUN TESPİT ETTİ: Aşağıdaki aşamaları inceleyin ve kritik verilerinizi yedekleyin.", titleTR(kind),
            failed);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    report.elapsedSeconds = std::max(elapsed.count(), kMinElapsedSeconds);
    report.completedAt = std::chrono::system_clock::now();
    return report;
}

}  // namespace drevon
