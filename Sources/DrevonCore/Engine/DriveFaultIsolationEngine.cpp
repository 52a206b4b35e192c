/*
 * Scores four areas of a drive's condition from 100 downward and names the weakest one below 90 as
 * the likely cause, with a headline and a next step in English and Turkish. analyze runs one
 * scoring function per area, and each returns a Pillar holding a score, findings and whether
 * anything was read. verdict turns each Pillar into its reported form, and the cause texts are
 * then built from those finished verdicts. The pillars are matched by position, so pillarTexts,
 * the scored array in analyze and the indexes in causeTextsOf must keep one order.
 */
#include "DrevonCore/Engine/DriveFaultIsolationEngine.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::DriveFaultIsolationEngine {
namespace {

// The next step for both outcomes without a cause, whether every pillar had evidence or some had
// none.
constexpr std::string_view kKeepBackingUpEN =
    "Keep regular backups (your distribution's backup tool / an external drive) and run periodic Deep Surface or "
    "2× SHA-256 checks.";
constexpr std::string_view kKeepBackingUpTR =
    "Düzenli yedeklemeye devam edin; periyodik olarak Derin Yüzey veya 2× SHA-256 tutarlılık taraması yapın.";

// Fixed wording of one pillar. The clean texts are used when the area was read and no finding was
// noted; Pillar::partialClean takes their place when only part was read.
struct PillarTexts {
    FaultDomainKind domain;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view cleanEN;
    std::string_view cleanTR;
    // When nothing about the domain was read: a clean text would claim what nobody measured.
    std::string_view noEvidenceEN;
    std::string_view noEvidenceTR;
};

// Entry i is paired with the i-th scored pillar in analyze, so moving a row without moving its
// scoring function would put one area's score under another's title.
constexpr std::array<PillarTexts, 4> pillarTexts{{
    {FaultDomainKind::mediaSurface, "Media & Surface", "Medya & Yüzey",
     "Zero bad sectors, media faults, or hardware I/O errors.",
     "Bozuk sektör, medya hatası veya donanım G/Ç hatası yok.",
     "No evidence: no S.M.A.R.T. sector counts, kernel error counters or surface scan.",
     "Kanıt yok: S.M.A.R.T. sektör sayacı, çekirdek hata sayacı veya yüzey taraması yok."},
    {FaultDomainKind::cableBusPower, "Cable, Bus & Power", "Kablo, Port & Güç",
     "Clean bus link, adequate power, zero CRC/port faults.",
     "Temiz veri yolu, yeterli port gücü ve sıfır kablo/hat hatası.",
     "No evidence: no CRC or retry counters, USB bridge facts or consistency check.",
     "Kanıt yok: CRC veya tekrar sayacı, USB köprü bilgisi veya tutarlılık testi yok."},
    {FaultDomainKind::thermalEndurance, "Thermal & Lifespan", "Isı & Ömür",
     "Normal operating temperature and healthy endurance.", "Normal çalışma sıcaklığı ve sağlıklı ömür rezervi.",
     "No evidence: the drive reports neither its temperature nor its wear.",
     "Kanıt yok: disk sıcaklığını da aşınmasını da bildirmiyor."},
    {FaultDomainKind::filesystemAPFS, "Filesystem & APFS", "Dosya Sistemi",
     "Mounted cleanly with no detected structural errors.", "Yapısal dosya sistemi hatası tespit edilmedi.",
     "No evidence: no file-system check or container facts.",
     "Kanıt yok: dosya sistemi denetimi veya konteyner bilgisi yok."},
}};

// One pillar while it is being scored.
struct Pillar {
    // Can drop below zero while losses add up; verdict raises it to zero. Some steps assign a
    // score instead of subtracting, so they have to run before the subtractions or they would
    // erase them.
    std::int64_t score = 100;
    std::vector<std::string> findingsEN;
    std::vector<std::string> findingsTR;
    // Something about the domain was read, whether or not it found trouble.
    bool evidence = false;
    // The clean text when only part of the domain was read.
    std::optional<std::pair<std::string, std::string>> partialClean;

    // Adds to both lists at once, which keeps the two languages in step. A finding need not cost
    // points, but even a free one replaces the clean text in the summary.
    void note(std::string en, std::string tr) {
        findingsEN.push_back(std::move(en));
        findingsTR.push_back(std::move(tr));
    }
};

// The bands line up with limits in analyze: a score of 90 or more is ok and names no cause, while
// 89 is advisory and can. Below 75 starts the warning band, where a media score also sets the fsck
// warning.
SmartAttributeSeverity severityFor(std::int64_t score) {
    if (score >= 90) return SmartAttributeSeverity::ok;
    if (score >= 75) return SmartAttributeSeverity::advisory;
    if (score >= 50) return SmartAttributeSeverity::warning;
    return SmartAttributeSeverity::critical;
}

// Without evidence, any findings are dropped and the no-evidence text is used. Otherwise the
// findings are joined into one summary, or the clean text stands in when there are none. The
// severity comes from the raised score, so a pillar at -20 is reported as 0 and critical.
FaultPillarVerdict verdict(const PillarTexts& texts, const Pillar& pillar) {
    const auto summary = [](const std::vector<std::string>& findings, std::string_view clean) {
        return findings.empty() ? std::string(clean) : fmt::format("{}", fmt::join(findings, " \u00B7 "));
    };
    const std::int64_t score = std::max<std::int64_t>(pillar.score, 0);
    if (!pillar.evidence) {
        // Nothing read, nothing judged: neither a score nor a severity of its own.
        FaultPillarVerdict unjudged(texts.domain, std::string(texts.titleEN), std::string(texts.titleTR), 100,
                                    SmartAttributeSeverity::ok, std::string(texts.noEvidenceEN),
                                    std::string(texts.noEvidenceTR));
        // This flag is what tells the placeholder score of 100 from an earned one; causeTexts
        // reads it to list the areas that were not judged.
        unjudged.hadEvidence = false;
        return unjudged;
    }
    const std::string_view cleanEN = pillar.partialClean ? std::string_view(pillar.partialClean->first) : texts.cleanEN;
    const std::string_view cleanTR = pillar.partialClean ? std::string_view(pillar.partialClean->second) : texts.cleanTR;
    return FaultPillarVerdict(texts.domain, std::string(texts.titleEN), std::string(texts.titleTR), score,
                              severityFor(score), summary(pillar.findingsEN, cleanEN),
                              summary(pillar.findingsTR, cleanTR));
}

// Decides whether low free space costs points in the thermal pillar; a medium of another kind is
// not charged for it.
bool isSolidState(DriveMediumKind kind) { return kind == DriveMediumKind::nvmeSSD || kind == DriveMediumKind::sataSSD; }

// The media pillar's loss for `errors` failed requests the kernel saw.
std::int64_t kernelErrorLoss(std::uint64_t errors) {
    // One error costs 38, four cost 68, and five or more cost 70, because 50 is cut to 42 before
    // the base of 28 is added. Bounding the count first keeps the multiplication from overflowing
    // on a huge counter. Callers pass at least 1, since zero would still cost 28.
    return 28 + static_cast<std::int64_t>(std::min<std::uint64_t>(10 * std::min<std::uint64_t>(errors, 5), 42));
}

// Starts from the drive's own sector count, then subtracts for kernel failures, surface scan
// results and worsening since the baseline, and last applies the NVMe ceiling. Kernel failures are
// charged once, from the counters or from the log.
Pillar mediaPillar(const DriveDiagnosticReport& drive, const std::optional<DriveBaselineDelta>& delta,
                   const std::optional<SurfaceScanRecord>& surface,
                   const std::optional<DriveKernelLogErrors>& kernelLog) {
    Pillar p;
    p.evidence = drive.hasDriveCounters() || drive.hasKernelErrorCounters() || surface.has_value();
    if (!drive.hasDriveCounters()) {
        // The kernel's counters or a scan say nothing of the sectors the drive itself keeps count of.
        p.partialClean = {"No bad sectors or I/O errors in what was read; the drive's own sector counts were not read.",
                          "Okunanlarda bozuk sektör veya G/Ç hatası yok; diskin kendi sektör sayaçları okunamadı."};
    }
    // The report's media figure also counts the kernel's I/O errors, which are weighed below on their own:
    // only the rest is the drive's word. On the ATA path that figure already counts the pending sectors,
    // so adding the two would count a pending sector twice.
    const std::uint64_t kernelErrors = drive.kernelTelemetry && drive.kernelTelemetry->errorCountersReported
                                           ? drive.kernelTelemetry->totalErrors()
                                           : 0;
    // With a media figure of 7 and 3 kernel errors, 4 are left for the drive. The comparison
    // guards the unsigned subtraction, which would wrap to a huge count if the kernel's total were
    // the larger.
    const std::uint64_t driveMedia =
        drive.mediaAndBadSectorCount > kernelErrors ? drive.mediaAndBadSectorCount - kernelErrors : 0;
    const std::uint64_t sectors = std::max(driveMedia, drive.pendingSectorCount);
    if (sectors > 0) {
        p.evidence = true;
        // Assigned, not subtracted, so it must stay ahead of the losses below. One sector gives
        // 62, six give 22, and from seven on the loss stops at 55, leaving 15.
        p.score = 70 - static_cast<std::int64_t>(std::min<std::uint64_t>(8 * std::min<std::uint64_t>(sectors, 8), 55));
        p.note(fmt::format("{} media/bad/pending sector(s) reported by the drive", sectors),
               fmt::format("Disk {} bozuk/bekleyen medya sektörü bildirdi", sectors));
    }
    if (drive.kernelTelemetry && !drive.kernelTelemetry->errorCountersReported) {
        // No score either way, but the pillar must not read as if the driver had vouched for zero errors.
        p.note("Kernel I/O error counters not reported by this driver",
               "Çekirdek G/Ç hata sayaçları bu sürücü tarafından bildirilmiyor");
    } else if (kernelErrors > 0) {
        // Comes on top of the sector loss: one bad sector and two kernel errors give 62 - 48 = 14.
        p.score -= kernelErrorLoss(kernelErrors);
        p.note(fmt::format("{} kernel hardware I/O error(s)", kernelErrors),
               fmt::format("{} çekirdek donanım G/Ç hatası", kernelErrors));
    }
    // The log names the failures the counters count: it is weighed where they counted none (not kept by the driver,
    // or reset when the drive was attached again within the window).
    if (kernelErrors == 0 && kernelLog && kernelLog->count.critical > 0) {
        // The cast to unsigned relies on the check above that the count is positive.
        const auto logged = static_cast<std::uint64_t>(kernelLog->count.critical);
        p.evidence = true;
        p.score -= kernelErrorLoss(logged);
        p.note(fmt::format("{} failed read/write request(s) in the kernel log (last {}h)", logged,
                           kernelLog->windowHours),
               fmt::format("Çekirdek günlüğünde {} başarısız okuma/yazma isteği (son {} sa)", logged,
                           kernelLog->windowHours));
    }
    if (surface) {
        if (surface->badBlockCount >= 1) {
            // One bad cell costs 47 and three cost 71; from four on the loss is 80, as 83 is cut.
            // A scan that found none costs nothing here.
            p.score -= std::min<std::int64_t>(35 + 12 * std::min<std::int64_t>(surface->badBlockCount, 4), 80);
            p.note(fmt::format("{} scanned cell(s) with unreadable sectors in surface scan", surface->badBlockCount),
                   fmt::format("Yüzey taramasında okunamayan sektör içeren {} hücre", surface->badBlockCount));
        } else if (surface->criticalDelayCount >= 1 || surface->p99LatencyMs >= 250) {
            // Slowness is weighed only when the scan found no unreadable cell. One critical delay
            // is enough even with a P99 under 250 ms, so the figure in the note can be lower than
            // that limit.
            p.score -= 20;
            p.note(fmt::sprintf("Severe surface tail latency (P99 %.0f ms)", surface->p99LatencyMs),
                   fmt::sprintf("Yüksek yüzey gecikmesi (P99 %.0f ms)", surface->p99LatencyMs));
        }
    }
    if (delta && (delta->newBadSectors > 0 || delta->newKernelErrors > 0)) {
        // A flat loss for growth of any size, added to what the counts themselves already cost.
        p.score -= 25;
        p.note(fmt::format("Actively worsening since baseline (+{} bad / +{} I/O err)", delta->newBadSectors,
                           delta->newKernelErrors),
               fmt::format("Referanstan beri aktif bozulma (+{} bozuk / +{} G/Ç hata)", delta->newBadSectors,
                           delta->newKernelErrors));
    }
    if (drive.nvmeTelemetry && (drive.nvmeTelemetry->criticalWarning.reliabilityDegraded() ||
                                drive.nvmeTelemetry->criticalWarning.readOnlyMode())) {
        // A ceiling, not a loss: a pillar at 100 falls to 15, while one already at 5 stays there.
        // It has to follow the sector step, whose assignment would overwrite it.
        p.score = std::min<std::int64_t>(p.score, 15);
        p.note("NVMe controller flagged media reliability / read-only lock",
               "NVMe denetleyicisi medya hasarı / salt-okunur kilidi verdi");
    }
    return p;
}

// Sets the score from CRC errors first, then subtracts for retries, USB link trouble and hash
// mismatches. The mere presence of USB bridge facts or a consistency result counts as evidence, so
// a pillar with no faults can be reported as clean.
Pillar busPillar(const DriveDiagnosticReport& drive, const std::optional<DataConsistencyResult>& consistency) {
    Pillar p;
    // The CRC counter is an ATA attribute: an NVMe health log has none.
    const bool crcRead = drive.hasDriveCounters() && !drive.nvmeTelemetry;
    p.evidence = crcRead || drive.hasKernelErrorCounters() || drive.usbBridge.has_value() || consistency.has_value();
    const std::uint64_t crc = drive.crcInterfaceErrorCount;
    if (crc > 0) {
        p.evidence = true;
        // One CRC error gives 86, and from fourteen on the score stays at 60. This assignment must
        // come before the subtractions that follow.
        p.score = 88 - static_cast<std::int64_t>(std::min<std::uint64_t>(2 * std::min<std::uint64_t>(crc, 14), 28));
        p.note(fmt::format("{} UDMA CRC cable error(s)", crc), fmt::format("{} UDMA CRC kablo hatası", crc));
    }
    if (drive.kernelTelemetry) {
        const std::uint64_t retries = drive.kernelTelemetry->totalRetries();
        if (retries > 0) {
            // One retry costs 11 and seven cost 29; from eight on the loss is 30.
            p.score -= 8 + static_cast<std::int64_t>(std::min<std::uint64_t>(3 * std::min<std::uint64_t>(retries, 8), 22));
            p.note(fmt::format("{} kernel I/O retries", retries), fmt::format("{} çekirdek G/Ç tekrarı", retries));
        }
    }
    if (drive.usbBridge) {
        const USBBridgeTelemetry& usb = *drive.usbBridge;
        const std::int64_t faults = usb.totalPortBusErrors();
        if (faults > 0) {
            // One fault costs 24 and four cost 42; from five on the loss is 45, as 48 is cut.
            p.score -= std::min<std::int64_t>(6 * std::min<std::int64_t>(faults, 5) + 18, 45);
            p.note(fmt::format("{} USB port over-current/bus fault(s)", faults),
                   fmt::format("USB portunda {} aşırı akım/hat hatası", faults));
        }
        if (isBottleneckedForStorage(usb.linkSpeed)) {
            // The protocol is looked at only when the link speed is not the bottleneck, so a slow
            // link without UASP loses 22, not 30.
            p.score -= 22;
            p.note(fmt::format("Bottlenecked on {}", label(usb.linkSpeed)),
                   fmt::format("{} hız darboğazında", label(usb.linkSpeed)));
        } else if (!usb.isUASP) {
            p.score -= 8;
            p.note("Legacy BOT protocol (non-UASP)", "Eski BOT protokolü (UASP yok)");
        }
        // Port power matters here only for a mechanical drive. The note dereferences the current
        // limit, so isLowPowerForMechanicalHDD() must hold only when a limit is present.
        if (usb.isLowPowerForMechanicalHDD() && drive.mediumKind == DriveMediumKind::hdd) {
            p.score -= 16;
            p.note(fmt::format("Low {} mA port power for mechanical HDD", *usb.portCurrentLimitMA),
                   fmt::format("Mekanik HDD için düşük {} mA port gücü", *usb.portCurrentLimitMA));
        }
    }
    if (consistency && consistency->hashMismatchCount > 0) {
        // A single mismatch is as costly as many: from 100 it leaves 45, which is already in the
        // critical band.
        p.score -= 55;
        p.note(fmt::format("{} silent SHA-256 bit-rot mismatch(es)!", consistency->hashMismatchCount),
               fmt::format("{} sessiz SHA-256 bit-rot uyumsuzluğu!", consistency->hashMismatchCount));
    }
    return p;
}

// Temperature sets the starting score, then wear and scarce SSD space subtract from it. At 70°C
// with 92% wear that is 60 - 55 = 5. When only one of the two readings exists, the partial clean
// text says which one is absent.
Pillar thermalPillar(const DriveDiagnosticReport& drive) {
    Pillar p;
    const bool temperatureRead = drive.temperatureCelsius.has_value();
    const bool wearRead = drive.wearPercent.has_value();
    p.evidence = temperatureRead || wearRead;
    if (temperatureRead && !wearRead) {
        p.partialClean = {"Normal operating temperature; wear not reported.",
                          "Normal çalışma sıcaklığı; aşınma bildirilmiyor."};
    } else if (wearRead && !temperatureRead) {
        p.partialClean = {"Healthy endurance; temperature not reported.", "Sağlıklı ömür rezervi; sıcaklık bildirilmiyor."};
    }
    if (const auto t = drive.temperatureCelsius) {
        // Tested from the hottest limit down, so 70°C takes the first branch and not both. These
        // are assignments and need to precede the wear and free-space losses.
        if (*t >= 68) {
            p.score = 60;
            p.note(fmt::format("Critical temperature ({}°C)", *t), fmt::format("Kritik sıcaklık ({}°C)", *t));
        } else if (*t >= 55) {
            p.score = 82;
            p.note(fmt::format("Elevated temperature ({}°C)", *t), fmt::format("Yüksek sıcaklık ({}°C)", *t));
        }
    }
    if (const auto u = drive.wearPercent) {
        if (*u >= 90) {
            p.score -= 55;
            p.note(fmt::format("NAND endurance nearly exhausted ({}% used)", *u),
                   fmt::format("NAND yazma ömrü tükenmek üzere (%{})", *u));
        } else if (*u >= 75) {
            p.score -= 25;
            p.note(fmt::format("High NAND wear ({}% used)", *u), fmt::format("Yüksek NAND aşınması (%{})", *u));
        } else if (*u >= 10) {
            // 10% wear costs 2 points, and from 60% up to 74% the loss stays at 12. Below 10%
            // nothing is noted, so the clean text can still appear.
            p.score -= std::min<std::int64_t>(*u / 5, 12);
            p.note(fmt::format("Normal wear ({}% used)", *u), fmt::format("Normal aşınma (%{})", *u));
        }
    }
    // Requiring at least one byte of capacity keeps the division below from dividing by zero.
    if (drive.partitionHealth && drive.partitionHealth->capacityTotalBytes >= 1) {
        const double freePercent = static_cast<double>(drive.partitionHealth->capacityFreeBytes) /
                                   static_cast<double>(drive.partitionHealth->capacityTotalBytes) * 100.0;
        if (freePercent < 10 && isSolidState(drive.mediumKind)) {
            // Only the printed figure is clamped. A negative free count still passes the test for
            // less than 10% and is shown as 0.0.
            const double shown = std::clamp(freePercent, 0.0, 100.0);
            p.score -= 16;
            // In these printf formats %% prints one percent sign, so the Turkish text puts it
            // before the number, as in %9.5.
            p.note(fmt::sprintf("Only %.1f%% free SSD headroom (write amplification)", shown),
                   fmt::sprintf("Yalnızca %%%.1f boş SSD alanı (yazma amplifikasyonu)", shown));
            // Scarce space is a finding of its own, so the pillar is judged even when neither
            // temperature nor wear was read.
            p.evidence = true;
        }
    }
    return p;
}

// Sets the score from a failed volume check, then subtracts for snapshots and a read-only device.
// Container facts alone are enough evidence, even when no check was run.
Pillar filesystemPillar(const DriveDiagnosticReport& drive, const std::optional<VolumeVerifyReport>& verify) {
    Pillar p;
    p.evidence = (verify && !verify->wasNotChecked()) || drive.partitionHealth.has_value();
    // A check that could not look at the volume says nothing about its file system.
    if (verify && !verify->passed && !verify->wasNotChecked()) {
        p.score = 55;
        // A failed check may list no issues; it is then reported as one, so the note does not
        // speak of zero.
        const auto issues = std::max<std::size_t>(verify->detectedIssues.size(), 1);
        p.note(fmt::format("First-Aid found {} filesystem issue(s)", issues),
               fmt::format("İlk Yardım {} dosya sistemi sorunu buldu", issues));
    }
    if (const auto& container = drive.partitionHealth) {
        if (container->localSnapshotCount > 11) {
            // Snapshots alone leave the pillar at 90, still ok and not a cause. Together with a
            // read-only device it falls to 75, which can be named as one.
            p.score -= 10;
            p.note(fmt::format("{} local APFS snapshots holding space", container->localSnapshotCount),
                   fmt::format("{} yerel APFS snapshot alan tutuyor", container->localSnapshotCount));
        }
        if (container->purgeableBytes >= 20'000'000'000) {
            const std::string bytes = vyra::VyraByteFormatter::format(container->purgeableBytes);
            // Purgeable space is mentioned without costing points; the note still takes the place
            // of the clean text.
            p.note(bytes + " purgeable space", bytes + " temizlenebilir alan");
        }
    }
    if (drive.hardwareCapabilities && !drive.hardwareCapabilities->isWritable) {
        p.score -= 15;
        p.note("Device is currently read-only", "Disk şu an salt-okunur modda");
        // Lets the read-only finding be shown when there was neither a usable check nor container
        // facts; verdict would otherwise drop it.
        p.evidence = true;
    }
    return p;
}

struct CauseTexts {
    std::string headlineEN;
    std::string headlineTR;
    std::string nextEN;
    std::string nextTR;
};

// The headline and next step of a cause, as when every subsystem was read.
CauseTexts causeTextsOf(FaultDomainKind cause, const std::vector<FaultPillarVerdict>& pillars,
                        const RescueToolsFound& rescueTools, const std::string& driveID) {
    // Read by position, so the caller must pass all four verdicts in pillarTexts order. Only the
    // scores quoted in the headlines are taken from them.
    const std::int64_t m = pillars[0].score;
    const std::int64_t b = pillars[1].score;
    const std::int64_t t = pillars[2].score;
    const std::int64_t f = pillars[3].score;
    switch (cause) {
        case FaultDomainKind::mediaSurface:
            return {fmt::format("Primary Fault Isolated: Physical Disk Media / Bad Sectors ({}%)", m),
                    fmt::format("Kök Neden Ayrıştırıldı: Fiziksel Disk Medyası / Bozuk Sektör Riski (%{})", m),
                    fmt::format("DO NOT run an fsck repair yet — clone/recover important data read-only {} first.",
                                rescueCloneTool(rescueTools, driveID).en),
                    fmt::format("Henüz fsck onarımı ÇALIŞTIRMAYIN — kritik verilerinizi önce {} salt-okunur "
                                "klonlayıp kurtarın.",
                                rescueCloneTool(rescueTools, driveID).tr)};
        case FaultDomainKind::cableBusPower:
            return {fmt::format("Media Looks Healthy ({}%) — Issue Isolated to USB Cable, Hub, or Port Power ({}%)", m,
                                b),
                    fmt::format("Disk Medyası Sağlam (%{}) — Sorun USB Kablo, Hub veya Port Gücünde (%{})", m, b),
                    "Plug directly into a USB-C / Thunderbolt port of the computer (3000 mA) with a certified SuperSpeed cable "
                    "before assuming drive failure.",
                    "Diski arızalı sanmadan önce doğrudan bilgisayarın USB-C / Thunderbolt portuna (3000 mA) kaliteli bir "
                    "SuperSpeed veri kablosuyla takın."};
        case FaultDomainKind::thermalEndurance:
            return {fmt::format(
                        "Media & Bus Clean — Primary Risk Is Thermal Stress or SSD Wear Headroom ({}%)", t),
                    fmt::format("Medya ve Bağlantı Temiz — Ana Risk Sıcaklık veya SSD Boş Alan / Aşınma Payı (%{})", t),
                    "Free at least 10–15% SSD space to curb write amplification and ensure adequate cooling under "
                    "sustained writes.",
                    "Yazma amplifikasyonunu durdurmak için en az %10–15 SSD boş alanı açın ve yoğun yazımlarda "
                    "soğutmayı izleyin."};
        case FaultDomainKind::filesystemAPFS:
            return {fmt::format("Hardware Looks Clean — Issue Isolated to Filesystem / Partition Structure ({}%)", f),
                    fmt::format("Donanım Temiz — Sorun Dosya Sistemi / Bölüm Yapısında (%{})", f),
                    "Back up key files, then run a read-only file-system check (fsck -n) on the unmounted volume "
                    "or purge stale APFS snapshots.",
                    "Önemli dosyaları yedekledikten sonra bağlı olmayan birimde salt-okunur bir dosya sistemi "
                    "denetimi (fsck -n) yapın veya eski APFS snapshot'larını temizleyin."};
    }
    // Reached only for a value outside the four cases above, and gives empty texts.
    return {};
}

// Chooses among three outcomes: no cause but some areas not judged, no cause with everything
// judged, and a named cause. Only the second may say that all four subsystems were verified.
CauseTexts causeTexts(std::optional<FaultDomainKind> cause, const std::vector<FaultPillarVerdict>& pillars,
                      const RescueToolsFound& rescueTools, const std::string& driveID) {
    std::vector<std::string> unjudgedEN;
    std::vector<std::string> unjudgedTR;
    for (const auto& pillar : pillars) {
        if (pillar.hadEvidence) continue;
        unjudgedEN.push_back(pillar.titleEN);
        unjudgedTR.push_back(pillar.titleTR);
    }
    if (!cause && !unjudgedEN.empty()) {
        // "Verified" only covers what was read: the subsystems without evidence are named instead.
        return {fmt::format("No Root-Cause Faults in What Was Read — No Evidence for {}",
                            fmt::join(unjudgedEN, " \u00B7 ")),
                fmt::format("Okunan Verilerde Kök Neden Arızası Yok — Kanıt Olmayanlar: {}",
                            fmt::join(unjudgedTR, " \u00B7 ")),
                std::string(kKeepBackingUpEN), std::string(kKeepBackingUpTR)};
    }
    if (!cause) {
        return {"All 4 Storage Subsystems Verified Healthy — No Root-Cause Faults Detected",
                "4 Depolama Alt Sisteminin Tamamı Sağlıklı — Kök Neden Arızası Tespit Edilmedi",
                std::string(kKeepBackingUpEN), std::string(kKeepBackingUpTR)};
    }
    // The next step from here is kept in either case; only the headlines are replaced when some
    // area had no evidence.
    auto texts = causeTextsOf(*cause, pillars, rescueTools, driveID);
    if (!unjudgedEN.empty()) {
        // A cause's own headline calls the other subsystems clean, which only what was read of them can say.
        const auto& weakest = *std::find_if(pillars.begin(), pillars.end(),
                                            [&](const auto& pillar) { return pillar.domain == *cause; });
        // Dereferencing the search result is valid because analyze takes the cause from one of
        // these same pillars, so a match exists.
        texts.headlineEN = fmt::format("Primary Risk Isolated: {} ({}%) — No Evidence for {}", weakest.titleEN,
                                       weakest.score, fmt::join(unjudgedEN, " \u00B7 "));
        texts.headlineTR = fmt::format("Ana Risk: {} (%{}) — Kanıt Olmayanlar: {}", weakest.titleTR, weakest.score,
                                       fmt::join(unjudgedTR, " \u00B7 "));
    }
    return texts;
}

}  // namespace

// A log that was read gives a value even if it holds nothing on this drive. That differs from no
// value, which makes analyze fall back to the errors stored in the report.
std::optional<DriveKernelLogErrors> kernelLogErrorsOf(const KernelLogScan& scan, const std::string& driveID) {
    if (!scan.wasRead) return std::nullopt;
    return DriveKernelLogErrors{scan.windowHours, scan.ofDrive(driveID)};
}

DriveFaultIsolationReport analyze(const RescueToolsFound& rescueTools, const DriveDiagnosticReport& drive,
                                  const std::optional<DriveBaselineDelta>& baselineDelta,
                                  const std::optional<SurfaceScanRecord>& latestSurface,
                                  const std::optional<DataConsistencyResult>& latestConsistency,
                                  const std::optional<VolumeVerifyReport>& latestVerify,
                                  const std::optional<DriveKernelLogErrors>& kernelLog) {
    // A given kernelLog wins even when its counts are zero; the report's own record is used only
    // when the argument is empty.
    const auto& logged = kernelLog ? kernelLog : drive.loggedKernelErrors;
    const std::array<Pillar, 4> scored{mediaPillar(drive, baselineDelta, latestSurface, logged),
                                       busPillar(drive, latestConsistency), thermalPillar(drive),
                                       filesystemPillar(drive, latestVerify)};
    DriveFaultIsolationReport report;
    report.driveID = drive.id;
    report.driveName = drive.displayName();
    for (std::size_t i = 0; i < scored.size(); ++i) report.pillars.push_back(verdict(pillarTexts[i], scored[i]));
    // A drive holding no APFS container is judged on its file systems alone, and its pillar is named for them.
    if (!drive.partitionHealth) report.pillars[3].titleEN = "Filesystem";

    // min_element returns the first of equal scores, so on a tie media is named before the bus,
    // the bus before thermal, and thermal before the file system. A pillar without evidence holds
    // 100 and cannot fall under the limit below.
    const auto weakest = std::min_element(report.pillars.begin(), report.pillars.end(),
                                          [](const auto& a, const auto& b) { return a.score < b.score; });
    if (weakest->score <= 89) report.primaryCauseDomain = weakest->domain;
    // Has to follow the title change above, since a headline can quote the pillar titles.
    CauseTexts texts = causeTexts(report.primaryCauseDomain, report.pillars, rescueTools, drive.id);
    report.headlineEN = std::move(texts.headlineEN);
    report.headlineTR = std::move(texts.headlineTR);
    report.recommendedNextStepEN = std::move(texts.nextEN);
    report.recommendedNextStepTR = std::move(texts.nextTR);
    // Depends on the media score alone, not on the named cause: with media at 62 and the bus at 45
    // the bus is the cause, yet the warning is still set.
    report.warnAgainstFsckBeforeClone = report.pillars[0].score < 75;
    return report;
}

}  // namespace drevon::DriveFaultIsolationEngine
