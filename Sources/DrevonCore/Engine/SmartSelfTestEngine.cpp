/*
 * Runs one drive's self-test as a sequence of stages and folds the results into a report with an
 * English and a Turkish verdict. runSelfTest settles which stages the drive can have, asks the
 * drive to start its own test, then gathers the counters, a bounded file read and a volume or
 * container check into one ordered list. The helpers turn each source into a stage result, marking
 * a check that could not run as skipped instead of failed. summaryOf then words the verdict from
 * the list's counts. Stage order matters, since the counter stage is later found by its position.
 */
#include "DrevonCore/Engine/SmartSelfTestEngine.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonCore/Engine/ReadingRoot.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Paths.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/Uuid.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon {
namespace {

// Limits for one surface probe. Their product also serves as the total byte target when a folder
// is tested for having enough to read.
struct ProbeBudget {
    std::int64_t files;
    std::int64_t bytesPerFile;
};

// At most 48 × 524,288 = 25,165,824 bytes for a short run and 160 × 2,097,152 = 335,544,320 for an
// extended one.
constexpr ProbeBudget kShortProbe{48, 524'288};
constexpr ProbeBudget kExtendedProbe{160, 2'097'152};
constexpr double kMinFreePercent = 10;
constexpr double kMinElapsedSeconds = 0.01;

// An empty std::function throws when called, so the flag is tested for a target first; a caller
// that passes no flag simply never cancels.
bool isSet(const SmartSelfTestEngine::Flag& flag) { return flag && flag(); }

// Passing here means no more than that smartctl returned 0 for the request. runSelfTest therefore
// discounts this stage when it decides whether anything was checked.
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
    // Saturating addition keeps two huge counts from wrapping round to a small sum, which could
    // hide errors. Missing telemetry also gives 0, so whether the counters were read at all has to
    // be asked separately below.
    const auto errors = drive.kernelTelemetry
                            ? host::saturatingAdd(drive.kernelTelemetry->readErrors, drive.kernelTelemetry->writeErrors)
                            : 0;
    SmartSelfTestStageResult stage{"smart-kernel", "S.M.A.R.T. & Kernel I/O Health Check",
                                   "S.M.A.R.T. ve Çekirdek G/Ç Sağlık Kontrolü", false, "", "", std::nullopt};
    // Either cause fails the stage by itself. A critical risk with clean counters therefore
    // reports "0 kernel I/O errors" in the failure text, which is why that text says "or".
    stage.passed = !drive.hasCriticalRisk() && errors == 0;
    // Counts nobody read are said to be unread, not zero.
    const bool kernelRead = drive.hasKernelErrorCounters();
    const bool mediaRead = drive.hasSectorCount();
    if (stage.passed && !kernelRead && !mediaRead) {
        // A health figure without either count is an estimate: nothing here was checked.
        stage.skipped = true;
        // passed stays true beside the skipped mark: the missing counts are not held against the
        // drive, and the mark keeps the stage from being read as a real check.
        stage.detailEN = "Not checked: neither S.M.A.R.T. media counts nor kernel I/O error counters could be read.";
        stage.detailTR = "Denetlenmedi: ne S.M.A.R.T. medya sayaçları ne de çekirdek G/Ç hata sayaçları okunabildi.";
    } else if (stage.passed) {
        // One of the two counts may still be unread here. The text then says so for that count,
        // while the stage passes on the other.
        const auto score = drive.healthScore ? fmt::format("{}%", *drive.healthScore) : "OK";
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

// A single critical delay fails the stage even with no bad block. The average and maximum latency
// and the throughput are shown but do not affect the result.
SmartSelfTestStageResult surfaceStage(const SurfaceScanSummary& summary) {
    const auto read = vyra::VyraByteFormatter::format(static_cast<std::int64_t>(summary.scannedBytes));
    return {"surface-probe",
            fmt::format("Read-Only Surface Probe ({} blocks)", summary.completedCells),
            fmt::format("Salt-Okunur Yüzey Sondajı ({} blok)", summary.completedCells),
            summary.badBlockCount == 0 && summary.criticalDelayCount == 0,
            fmt::sprintf("Bad=%d · %s read · Avg %.2f ms · Max %.2f ms · %.0f MB/s", summary.badBlockCount, read,
                         summary.avgLatencyMs, summary.maxLatencyMs, summary.avgThroughputMBps),
            fmt::sprintf("Bozuk=%d · %s okundu · Ort. %.2f ms · Maks. %.2f ms · %.0f MB/s", summary.badBlockCount,
                         read, summary.avgLatencyMs, summary.maxLatencyMs, summary.avgThroughputMBps),
            std::nullopt};
}

// A sentence said in parentheses, without its own full stop.
std::string asClause(std::string sentence) {
    while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == ' ')) sentence.pop_back();
    // "Access denied. " becomes "Access denied", so the caller can close the parenthesis and add
    // its own full stop. A text of nothing but dots and spaces ends up empty.
    return sentence;
}

// A probe that could not run says nothing against the drive: it is skipped, not failed.
SmartSelfTestStageResult skippedSurfaceStage(const std::string& reason) {
    // The reason arrives in one language and is placed unchanged in both texts.
    return {"surface-probe",
            "Read-Only Surface Probe",
            "Salt-Okunur Yüzey Sondajı",
            true,
            "Skipped file surface probe (" + asClause(reason) + ").",
            "Dosya yüzey sondajı atlandı (" + asClause(reason) + ").",
            true};
}

// A verification that could not look at the volume is skipped, with the reason it gives.
SmartSelfTestStageResult verifyStage(const VolumeVerifyReport& verify) {
    // A volume that was not checked gets passed = true even if the verifier reports false, so it
    // cannot count as a failure. The skipped mark stays unset, not false, for a volume that was
    // checked.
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
        // The separator goes in before every reason but the first, so the result has no stray
        // space at either end and is empty when no stage was skipped.
        if (!reasons.empty()) reasons += ' ';
        reasons += turkish ? stage.detailTR : stage.detailEN;
    }
    return reasons;
}

// English, then Turkish.
using Texts = std::pair<std::string, std::string>;

// The drive's counters the stages could not read; none when both were read.
std::optional<Texts> countersNotRead(const DriveDiagnosticReport& drive) {
    const bool mediaRead = drive.hasSectorCount();
    const bool kernelRead = drive.hasKernelErrorCounters();
    if (mediaRead && kernelRead) return std::nullopt;
    // The text names the count that is missing, not the one that was read: media counts present
    // means the kernel counters are the gap, and the next line is the mirror case.
    if (mediaRead) return Texts{"kernel I/O error counters", "çekirdek G/Ç hata sayaçları"};
    if (kernelRead) return Texts{"S.M.A.R.T. media counts", "S.M.A.R.T. medya sayaçları"};
    return Texts{"S.M.A.R.T. media counts, kernel I/O error counters",
                 "S.M.A.R.T. medya sayaçları, çekirdek G/Ç hata sayaçları"};
}

// The verdict line: what failed, what could not run and, for a pass, what its counts left unread.
// How much a pass rests on: the bytes its surface probe read, when it probed.
Texts readAmount(const std::optional<std::uint64_t>& probedBytes) {
    // Without a probe both texts are empty, so appending them leaves the verdict unchanged.
    if (!probedBytes) return {};
    // The formatter is given a signed number. Capping at the largest signed 64-bit value first
    // keeps a larger count from turning negative in the cast.
    const auto read = vyra::VyraByteFormatter::format(
        static_cast<std::int64_t>(std::min<std::uint64_t>(*probedBytes, std::numeric_limits<std::int64_t>::max())));
    // The leading space matters: these sentences are appended directly after the verdict's full
    // stop.
    return {fmt::format(" The surface probe read {}.", read), fmt::format(" Yüzey sondajı {} okudu.", read)};
}

Texts withReadAmount(Texts summary, const std::optional<std::uint64_t>& probedBytes) {
    const auto [en, tr] = readAmount(probedBytes);
    return {summary.first + en, summary.second + tr};
}

// The branches run from the weakest claim to the strongest: nothing checked, some stages skipped,
// passed with unread counters, passed in full. What is left at the end is a failure with no stage
// skipped. Moving the full pass further up would let it hide a gap that the earlier branches spell
// out.
Texts summaryOf(const SmartSelfTestReport& report, bool checkedAnything, const std::optional<Texts>& notCovered) {
    const auto kind = report.kind;
    const auto [succeeded, failed, skipped] = report.stageCounts();
    const auto stageTotal = report.stages.size();
    // A failure is itself a finding, so this branch also needs failed to be 0. The total counts
    // the stages in the report, including an accepted hardware test, which by itself checked
    // nothing.
    if (failed == 0 && !checkedAnything) {
        return {fmt::format("{} NOT CHECKED: none of the {} diagnostic stages could check the drive. {}",
                            titleEN(kind), stageTotal, skipReasons(report.stages, false)),
                fmt::format("{} DENETLENEMEDİ: {} tanı aşamasının hiçbiri diski denetleyemedi. {}", titleTR(kind),
                            stageTotal, skipReasons(report.stages, true))};
    }
    const bool passed = failed == 0;
    // With counts of 2 succeeded, 0 failed and 1 skipped in a three-stage run the text reads
    // "PASSED: 2 of 3 diagnostic stages succeeded, 0 failed, 1 skipped", followed by the reason.
    if (skipped > 0) {
        // A skipped stage proved nothing: the counts and the reasons say what was and was not checked.
        const auto verdictEN = passed ? fmt::format("{} PASSED", titleEN(kind))
                                      : fmt::format("{} FLAGGED {} ISSUE(S)", titleEN(kind), failed);
        const auto verdictTR = passed ? fmt::format("{} BAŞARILI", titleTR(kind))
                                      : fmt::format("{} {} SORUN TESPİT ETTİ", titleTR(kind), failed);
        // Unread counters qualify a pass only; a failure stands whatever else was left unread.
        const auto uncoveredEN = passed && notCovered ? fmt::format(" Not covered: {}.", notCovered->first) : "";
        const auto uncoveredTR = passed && notCovered ? fmt::format(" Kapsanmayan: {}.", notCovered->second) : "";
        return {fmt::format("{}: {} of {} diagnostic stages succeeded, {} failed, {} skipped. {}{}", verdictEN,
                            succeeded, stageTotal, failed, skipped, skipReasons(report.stages, false), uncoveredEN),
                fmt::format("{}: {} tanı aşamasının {} tanesi geçti, {} tanesi başarısız, {} tanesi atlandı. {}{}",
                            verdictTR, stageTotal, succeeded, failed, skipped, skipReasons(report.stages, true),
                            uncoveredTR)};
    }
    // No stage was skipped at this point, yet the counter stage may have passed on one of its two
    // counts. The missing one is named here.
    if (passed && notCovered) {
        // "Zero hardware errors" would count what was never read.
        return {fmt::format("{} PASSED: All {} diagnostic stages succeeded; not covered: {}.", titleEN(kind),
                            stageTotal, notCovered->first),
                fmt::format("{} BAŞARILI: {} tanı aşamasının tamamı geçti; kapsanmayan: {}.", titleTR(kind),
                            stageTotal, notCovered->second)};
    }
    if (passed) {
        return {fmt::format("{} PASSED: All {} diagnostic stages succeeded with zero hardware errors.", titleEN(kind),
                            stageTotal),
                fmt::format("{} BAŞARILI: {} tanı aşamasının tamamı donanım hatası olmadan geçti.", titleTR(kind),
                            stageTotal)};
    }
    return {fmt::format("{} FLAGGED {} ISSUE(S): Inspect failing stages and back up critical data.", titleEN(kind),
                        failed),
            fmt::format("{} {} SORUN TESPİT ETTİ: Aşağıdaki aşamaları inceleyin ve kritik verilerinizi yedekleyin.",
                        titleTR(kind), failed)};
}

// Judges headroom by the free share of the container: 60 GB free of 500 GB is 12 % and passes, 40
// GB is 8 % and fails. The snapshot count and FileVault state are reported without affecting the
// result.
SmartSelfTestStageResult containerStage(const PartitionContainerHealth& container) {
    const auto total = container.capacityTotalBytes;
    // A total below one byte cannot serve as a divisor. The share is then set to 0 and the stage
    // passes, because missing capacity data is no evidence of a full container.
    const bool measurable = total >= 1;
    const double percent =
        measurable ? static_cast<double>(container.capacityFreeBytes) / static_cast<double>(total) * 100 : 0;
    // A free count above the total (bad data) gives more than 100 %, which still counts as room.
    const bool passed = !measurable || (percent >= 0 && std::min(percent, 100.0) >= kMinFreePercent);
    // The clamp is for display alone. A negative free count shows as 0.0 % but still fails the
    // check above, which uses the raw share; 120 free of 100 shows as 100.0 %.
    const double shown = std::clamp(percent, 0.0, 100.0);
    const auto freeText = vyra::VyraByteFormatter::format(container.capacityFreeBytes);
    const bool fileVault = container.hasFileVaultEnabled;
    // Turkish puts the percent sign before the number, hence "%%%.1f" in the second text against
    // "%.1f%%" in the first.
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

// tools must not be null: runSelfTest dereferences it at the start of each run, before any stage.
SmartSelfTestEngine::SmartSelfTestEngine(SurfaceLatencyScanner surfaceScanner, VolumeIntegrityEngine integrityEngine,
                                         std::shared_ptr<const ExternalToolRunner> tools)
    : surfaceScanner_(std::move(surfaceScanner)),
      integrityEngine_(std::move(integrityEngine)),
      tools_(std::move(tools)) {}

// Results are collected in the order hardware test, counters, surface probe, file system. The last
// two depend on what the drive offers and on cancellation; the counter stage runs in every case,
// so the report has at least one stage.
SmartSelfTestReport SmartSelfTestEngine::runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                                                     const Flag& shouldCancel,
                                                     const StageHandler& onStageUpdate) const {
    // The steady clock measures the duration, so a change of the system time during the run cannot
    // distort it.
    const auto start = std::chrono::steady_clock::now();
    const bool extended = kind == SmartSelfTestKind::extended;
    const auto volume = drive.firstMountedVolume();
    const bool probesSurface = volume.has_value();
    // A short run never verifies the volume, so it has this stage only if container data exists.
    // An extended run has it for a mounted volume too.
    const bool checksFileSystem = (extended && volume) || drive.partitionHealth;
    const auto smartctl = SmartDiagnosticsEngine::locateSmartctl(*tools_);
    // Numbered by what this drive will go through, as its report counts them: a drive without a volume is
    // not told of stages it skips. The drive's own self-test becomes a stage only once the drive accepted it,
    // so asking for it goes unnumbered and the count is settled before the first number is shown.
    int stageCount = 1 + int{probesSurface} + int{checksFileSystem};
    // Both counters are captured by reference below, so the hardware step can still shift them
    // before the first announcement.
    int stageNumber = 0;
    // The number advances even without a handler, so numbering does not depend on whether anyone
    // listens.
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
        if (onStageUpdate) {
            onStageUpdate("Starting the drive's own hardware self-test…", "Diskin kendi donanım self-testi başlatılıyor…");
        }
        // The test name goes both into the command and into the stage text, so the report quotes
        // what was really asked for.
        const auto argument = smartctlTestName(kind);
        try {
            const auto result = tools_->run(*smartctl, {"-t", std::string(argument), "/dev/" + drive.id});
            // Any other exit code adds no stage at all: a drive that refuses its own test is
            // neither failed nor marked skipped, and the remaining stages decide.
            if (result.exitCode == 0) {
                usedHardwareTest = true;
                stages.push_back(hardwareStage(argument));
                // The accepted test takes number 1 without being announced. For a drive with a
                // volume and a file-system stage, the next announcement reads "Stage 2/4" instead
                // of "Stage 1/3".
                ++stageCount;
                ++stageNumber;
            }
        } catch (const std::exception&) {
            // A smartctl that cannot start is one that is not there.
        }
    }
    announce("Checking S.M.A.R.T. & Kernel I/O Driver counters…",
             "S.M.A.R.T. ve Çekirdek G/Ç hata sayaçları denetleniyor…");
    // This stage's position is used again below: index 1 after an accepted hardware test,
    // otherwise 0. Nothing else may be added to the list before it.
    stages.push_back(smartKernelStage(drive));

    std::optional<std::uint64_t> probedBytes;
    // Cancellation leaves this stage out of the list entirely instead of marking it skipped, so
    // the verdict does not mention it.
    if (probesSurface && !isSet(shouldCancel)) {
        announce("Running read-only surface latency spot check…",
                 "Salt-okunur yüzey gecikme ve bozuk blok kontrolü yapılıyor…");
        const auto budget = extended ? kExtendedProbe : kShortProbe;
        // The predicate tests a candidate folder with the same per-file limits the scan will use,
        // plus their product as the total, so the choice of folder fits the chosen budget.
        const auto root = readingRoot(*volume->mountPoint, host::paths::home(), [&](const std::filesystem::path& folder) {
            return SurfaceLatencyScanner::findsFilesToRead(folder.string(), budget.files, budget.bytesPerFile,
                                                           static_cast<std::uint64_t>(budget.files * budget.bytesPerFile));
        });
        try {
            const auto probe = surfaceScanner_.scanMountedVolumeFiles(root, volume->name, budget.files,
                                                                      budget.bytesPerFile, {}, shouldCancel, {});
            // Set only once the scan has returned. After an exception it stays empty, and the
            // verdict makes no claim about bytes read.
            probedBytes = probe.scannedBytes;
            stages.push_back(surfaceStage(probe));
        } catch (const SurfaceScanError& error) {
            // Both handlers turn the error into a skipped stage and let the run go on to the
            // file-system check. The specific one comes first for its localized text.
            stages.push_back(skippedSurfaceStage(error.localizedDescription()));
        } catch (const std::exception& error) {
            stages.push_back(skippedSurfaceStage(error.what()));
        }
    }

    if (checksFileSystem && !isSet(shouldCancel)) {
        announce("Checking filesystem & partition health…", "Dosya sistemi ve bölüm sağlığı denetleniyor…");
        // An extended run without a mounted volume falls through to the container check. In the
        // else branch partitionHealth must hold a value, because checksFileSystem could not be
        // true otherwise.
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
    // From here on the stages must be read through the report, as the local list has been moved
    // from.
    report.stages = std::move(stages);
    // The drive accepting its own test proves nothing yet: nobody waits for its result.
    const bool checkedAnything = report.stageCounts().succeeded > (usedHardwareTest ? 1 : 0);
    // No failure is not enough for a pass. With an accepted hardware test as the sole success, 1 >
    // 1 is false and the drive counts as not checked; one more success gives 2 > 1. A cancelled
    // run is judged on the stages it reached.
    report.passed = report.stageCounts().failed == 0 && checkedAnything;
    // A skipped counter stage already says it read neither count.
    const auto notCovered = report.stages[usedHardwareTest ? 1 : 0].wasSkipped() ? std::nullopt : countersNotRead(drive);
    // A pass says how much it read: a few megabytes vouch for little.
    const auto summary = report.passed ? withReadAmount(summaryOf(report, checkedAnything, notCovered), probedBytes)
                                       : summaryOf(report, checkedAnything, notCovered);
    report.summaryEN = summary.first;
    report.summaryTR = summary.second;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // A run of 0.002 s is reported as 0.01 s, so the duration is never zero.
    report.elapsedSeconds = std::max(elapsed.count(), kMinElapsedSeconds);
    // Wall-clock time, unlike the steady clock above, gives a moment that can be shown as a date.
    report.completedAt = std::chrono::system_clock::now();
    return report;
}

}  // namespace drevon
