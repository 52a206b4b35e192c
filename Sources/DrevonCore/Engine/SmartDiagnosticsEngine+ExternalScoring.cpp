// What the kernel block driver, the USB stack, the APFS container, the hardware probe and a surface
// scan add to a drive report after its S.M.A.R.T. scoring.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "DrevonCore/Engine/ExternalScoringTexts.hpp"
#include "DrevonCore/Engine/ScoringMath.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"

namespace drevon {
namespace {

using Severity = SmartAttributeSeverity;
using host::saturatingAdd;
using host::saturatingSubtract;

// Media that are neither SATA nor NVMe SSDs, unknown ones included, give false, so the SSD-only
// deductions for low free space and missing TRIM pass them by.
bool isSSDClass(DriveMediumKind kind) { return kind == DriveMediumKind::nvmeSSD || kind == DriveMediumKind::sataSSD; }

// The slower direction speaks for the drive: 2 ms reads with 30 ms writes are judged as 30 ms, so
// a good average on one side cannot hide a bad one on the other.
double latencyMs(const KernelDriverTelemetry& kernel) {
    return std::max(kernel.avgReadLatencyMs(), kernel.avgWriteLatencyMs());
}

// The two effects differ in kind: performanceCap is a ceiling that performance is lowered to,
// while healthLoss is subtracted from health.
struct LatencyTier {
    double atLeastMs;
    std::int64_t performanceCap;
    std::int64_t healthLoss;
};

// First matching tier of the drive's class wins; the limits are those a healthy drive of the class stays under.
const LatencyTier* latencyTier(DriveMediumKind kind, double latency) {
    // Each table must run from the highest limit to the lowest, because the search stops at the
    // first limit reached. An SSD at 12 ms misses 25 and matches 10, giving a cap of 72 and a loss
    // of 10; with the 4 ms tier first, every slow SSD would get the mildest penalty.
    static constexpr LatencyTier ssd[] = {{25, 50, 18}, {10, 72, 10}, {4, 88, 4}};
    static constexpr LatencyTier hdd[] = {{60, 45, 20}, {30, 68, 12}, {18, 84, 5}};
    static constexpr LatencyTier other[] = {{50, 55, 15}, {20, 78, 7}};
    // Generic because the tables differ in length. The pointer it returns outlives the call only
    // because the tables are static.
    auto match = [latency](const auto& tiers) -> const LatencyTier* {
        for (const auto& tier : tiers) {
            if (latency >= tier.atLeastMs) return &tier;
        }
        // Null means the latency is under the lowest limit of the class, and the caller then
        // deducts nothing.
        return nullptr;
    };
    if (isSSDClass(kind)) return match(ssd);
    if (kind == DriveMediumKind::hdd) return match(hdd);
    return match(other);
}

struct Scores {
    std::int64_t health = 0;
    std::int64_t performance = 0;
};

// A report without S.M.A.R.T. data is judged from what the kernel, the USB link, the container and
// the hardware probe show.
Scores estimatedScores(DriveMediumKind kind, const std::optional<KernelDriverTelemetry>& kernel,
                       const std::optional<USBBridgeTelemetry>& usb, const std::optional<PartitionContainerHealth>& container,
                       const std::optional<DriveHardwareCapabilities>& hardware) {
    // Health starts at 96 and nothing below raises it, so an estimate never reaches the 100 a
    // S.M.A.R.T. reading can give.
    Scores scores{96, 100};
    auto& h = scores.health;
    auto& p = scores.performance;
    if (kernel) {
        std::int64_t performanceBase = 100;
        if (const auto n = kernel->totalErrors(); n > 0) {
            // Replaces the starting value instead of subtracting from it: one error gives 68,
            // three give 52, and seven or more stop at 20. The first error is already in the 68,
            // hence n - 1, which cannot wrap because n is above zero here.
            h = 68 - scoring::cappedPenalty(n - 1, 8, 0, 48);
            performanceBase = 45;
        } else if (const auto r = kernel->totalRetries(); r > 0) {
            // Retries count only when there are no errors. One gives 90, five give 82, ten or more
            // stop at 72.
            h = 90 - scoring::cappedPenalty(r - 1, 2, 0, 18);
            performanceBase = 75;
        }
        p = performanceBase;
        // Fewer than ten operations give no meaningful average latency.
        if (saturatingAdd(kernel->readOperations, kernel->writeOperations) >= 10) {
            if (const auto* tier = latencyTier(kind, latencyMs(*kernel))) {
                // The tier can only lower what errors or retries left. A hard disk with one retry
                // and a 35 ms average ends at min(75, 68) = 68 for performance and 90 - 12 = 78
                // for health.
                p = std::min(performanceBase, tier->performanceCap);
                h -= tier->healthLoss;
            }
        }
    }
    if (usb) {
        if (isBottleneckedForStorage(usb->linkSpeed)) {
            h -= 10;
            // A plain assignment is enough: the kernel part above leaves no value under 45, so
            // this never raises performance.
            p = 45;
        } else if (!usb->isUASP) {
            // Looked at only when the link itself is fast enough; a slow link already costs more
            // than the missing UASP would.
            h -= 3;
            p = std::min<std::int64_t>(p, 78);
        }
        if (const auto t = usb->totalPortBusErrors(); t >= 1) {
            // Added on top of the link deductions. One bus error costs 3 + 8 = 11 points, four
            // cost 20, and five or more stop at 22.
            h -= scoring::cappedPenalty(scoring::positiveCount(t), 3, 8, 22);
            p = std::min<std::int64_t>(p, 65);
        }
        if (usb->isLowPowerForMechanicalHDD() && kind == DriveMediumKind::hdd) h -= 4;
    }
    if (container && container->isLowFreeSpaceWearRisk() && isSSDClass(kind)) {
        h -= 5;
        p = std::min<std::int64_t>(p, 70);
    }
    if (hardware) {
        if (!hardware->isWritable) h -= 5;
        // Compared with false on purpose: an empty optional means the probe got no answer, and
        // that costs nothing.
        if (isSSDClass(kind) && hardware->supportsUnmapTrim == false) h -= 2;
    }
    // The deductions add up without a limit of their own. A hard disk with seven errors (20) and a
    // 60 ms average (minus 20) is already at 0 and is lifted to 5. Performance needs no floor,
    // since it is only ever set or capped, at 45 or higher.
    h = std::max<std::int64_t>(h, 5);
    return scores;
}

// A missing score becomes the cap itself, so a finding that limits performance still shows in a
// report that had no performance score.
std::int64_t cappedAt(const std::optional<std::int64_t>& value, std::int64_t cap) {
    return value ? std::min(*value, cap) : cap;
}

// For SSDs and hard disks these limits equal the two lower tiers of latencyTier, so change them
// together or a row's colour and the score will disagree. Other media use the hard disk limits
// here. Latency alone never makes a row critical.
Severity latencySeverity(DriveMediumKind kind, double latency) {
    const double warningMs = isSSDClass(kind) ? 10 : 30;
    const double advisoryMs = isSSDClass(kind) ? 4 : 18;
    if (latency >= warningMs) return Severity::warning;
    if (latency >= advisoryMs) return Severity::advisory;
    return Severity::ok;
}

// A counter row of a driver that keeps no counters says so, instead of showing a zero nobody measured, and
// carries no normalised value or threshold derived from that zero.
SmartAttributeItem unreported(SmartAttributeItem row, const KernelDriverTelemetry& kernel) {
    // The row is a copy, so it can be edited freely. Its raw value and severity stay as they were
    // built; only the text, the remedy and the vendor-style numbers change.
    if (kernel.errorCountersReported) return row;
    row.formattedValue = kCountersNotReportedEN;
    row.normalizedValue.reset();
    row.worstValue.reset();
    row.threshold.reset();
    row.remediationEN = "This disk's driver keeps no error counters; surface scans and the kernel log still show errors.";
    row.remediationTR = "Bu diskin sürücüsü hata sayacı tutmuyor; hataları yüzey taraması ve çekirdek günlüğü gösterir.";
    return row;
}

// Adds five rows in a fixed order: read errors, write errors, retries, read latency, write
// latency. Only the first three are counters and pass through unreported.
void appendKernelRows(std::vector<SmartAttributeItem>& rows, DriveMediumKind kind, const KernelDriverTelemetry& kernel) {
    using namespace externaltexts;
    // Reads and writes are scored apart. Each error takes 20 from a normalised value of 100, so
    // one gives 80 and five or more give 0.
    for (const auto& [texts, errors] :
         {std::pair{kernelReadErrorsRow, kernel.readErrors}, std::pair{kernelWriteErrorsRow, kernel.writeErrors}}) {
        rows.push_back(unreported(withVendorValues(makeAttributeRow(texts.texts(errors > 0), errors,
                                                                    std::to_string(errors),
                                                                    errors > 0 ? Severity::critical : Severity::ok),
                                                   100 - scoring::cappedPenalty(errors, 20, 0, 100), 0, true),
                                  kernel));
    }
    // The value is computed from the sum of both directions while the text shows them apart.
    // Retries weigh less than errors: one gives 95, and from eighteen on it stays at 10, never 0.
    const auto retries = kernel.totalRetries();
    rows.push_back(unreported(withVendorValues(makeAttributeRow(kernelRetriesRow.texts(retries > 0), retries,
                                                                fmt::format("{} / {}", kernel.readRetries,
                                                                            kernel.writeRetries),
                                                                retries > 0 ? Severity::warning : Severity::ok),
                                               100 - scoring::cappedPenalty(retries, 5, 0, 90), 0, false),
                              kernel));
    for (const auto& [texts, latency] : {std::pair{kernelReadLatencyRow, kernel.avgReadLatencyMs()},
                                         std::pair{kernelWriteLatencyRow, kernel.avgWriteLatencyMs()}}) {
        // Each direction gets its own severity, unlike the estimate, which takes the slower one.
        // The minimum of ten operations does not apply here either, so a row can be flagged on a
        // disk whose estimate ignored the latency.
        const auto severity = latencySeverity(kind, latency);
        // The raw value keeps hundredths of a millisecond.
        rows.push_back(makeAttributeRow(texts.texts(severity != Severity::ok), scoring::roundedUInt64(latency * 100),
                                        fmt::format("{:.2f} ms", latency), severity));
    }
}

void appendUSBRows(std::vector<SmartAttributeItem>& rows, DriveMediumKind kind, const USBBridgeTelemetry& usb) {
    using namespace externaltexts;
    // One test drives both the wording and the severity of the row, so the two cannot contradict
    // each other.
    const bool bottleneck = isBottleneckedForStorage(usb.linkSpeed);
    // An unknown link has no tier number of its own; it shows as the lowest one.
    const auto tierNumber = static_cast<std::uint64_t>(std::max(rawValue(usb.linkSpeed), 0));
    rows.push_back(makeAttributeRow(usbLinkSpeedRow.texts(bottleneck), tierNumber, std::string(label(usb.linkSpeed)),
                                    bottleneck ? Severity::advisory : Severity::ok,
                                    fmt::arg("chipset", usb.bridgeChipsetGuess), fmt::arg("vidPid", usb.vidPidHex())));
    rows.push_back(makeAttributeRow(usbTransportRow.texts(!usb.isUASP), usb.isUASP ? 1 : 0,
                                    usb.isUASP ? "UASP (SCSI Queue)" : "BOT (Bulk-Only)",
                                    usb.isUASP ? Severity::ok : Severity::advisory));
    // Without a known current limit there is no row at all; bus errors are then still reported by
    // the alert in enrichWithKernelAndBridgeTelemetry.
    if (const auto limit = usb.portCurrentLimitMA) {
        const auto busErrors = usb.totalPortBusErrors();
        Severity severity = Severity::ok;
        // Bus errors outrank a low limit. With none counted, a hard disk on a port of exactly 500
        // mA is advisory, while an SSD on the same port stays OK.
        if (busErrors >= 1) {
            severity = Severity::warning;
        } else if (*limit <= 500 && kind == DriveMediumKind::hdd) {
            severity = Severity::advisory;
        }
        rows.push_back(makeAttributeRow(usbPortPowerRow.texts(severity != Severity::ok), scoring::positiveCount(*limit),
                                        fmt::format("{} mA · {} err", *limit, busErrors), severity,
                                        fmt::arg("overCurrent", usb.portOverCurrentCount),
                                        fmt::arg("enumeration", usb.portEnumerationFailures),
                                        fmt::arg("connects", usb.portConnectCount)));
    }
}

void appendHardwareRows(std::vector<SmartAttributeItem>& rows, const DriveHardwareCapabilities& hardware) {
    using namespace externaltexts;
    // A half that was not read says so; the row's OK stands on the other half, and with neither read it has none.
    constexpr std::string_view notRead = "—";
    // Both labels are compared with the dash as text, so they must return exactly that dash for a
    // missing half; any other placeholder would be shown as a real reading.
    const auto geometry = hardware.sectorGeometryLabel();
    const auto scheme = hardware.partitionSchemeShortLabel();
    const std::string geometryValue =
        geometry == notRead && scheme == notRead
            ? std::string(kValueNotAvailable.en)
            : (geometry == notRead ? std::string(kSectorSizeNotRead.en) : geometry) + " · " +
                  (scheme == notRead ? std::string(kPartitionTableNotRead.en) : scheme);
    rows.push_back(makeAttributeRow(geometryRow, scoring::positiveCount(hardware.physicalBlockSizeBytes),
                                    geometryValue, Severity::ok));
    // Three states: on, off and not read. Off and not read share the same explanation and the raw
    // value 0, so only the displayed value tells them apart. The row stays OK even when TRIM is
    // off.
    const auto trim = hardware.supportsUnmapTrim;
    const auto trimValue = !trim ? kValueNotAvailable : (*trim ? kTrimOn : kTrimOff);
    rows.push_back(makeAttributeRow(trimRow.texts(trim == true), trim == true ? 1 : 0, std::string(trimValue.en),
                                    Severity::ok));
}

}  // namespace

// Rows come out in the order kernel, USB, hardware and are not sorted by severity; a source that
// is absent adds none.
std::vector<SmartAttributeItem> SmartDiagnosticsEngine::buildKernelAndUSBDiagnosticAttributes(
    DriveMediumKind mediumKind, const std::optional<KernelDriverTelemetry>& kernelTelemetry,
    const std::optional<USBBridgeTelemetry>& usbBridge, const std::optional<DriveHardwareCapabilities>& hardwareCapabilities) {
    std::vector<SmartAttributeItem> rows;
    if (kernelTelemetry) appendKernelRows(rows, mediumKind, *kernelTelemetry);
    if (usbBridge) appendUSBRows(rows, mediumKind, *usbBridge);
    if (hardwareCapabilities) appendHardwareRows(rows, *hardwareCapabilities);
    return rows;
}

// Works on copies of the scores and alerts and writes them back at the end. Where S.M.A.R.T. gave
// a health score, only kernel errors can lower it; USB and container findings touch performance
// and alerts alone. Counts and alerts are added to those the report already holds, so run it once
// per scored report.
DriveDiagnosticReport SmartDiagnosticsEngine::enrichWithKernelAndBridgeTelemetry(
    const DriveDiagnosticReport& report, const std::optional<KernelDriverTelemetry>& kernelTelemetry,
    const std::optional<USBBridgeTelemetry>& usbBridge, const std::optional<PartitionContainerHealth>& partitionHealth,
    const std::optional<DriveHardwareCapabilities>& hardwareCapabilities) {
    using namespace externaltexts;
    if (!kernelTelemetry && !usbBridge && !partitionHealth && !hardwareCapabilities) return report;

    const auto kind = report.mediumKind;
    std::optional<std::int64_t> health = report.healthScore;
    std::optional<std::int64_t> performance = report.performanceScore;
    auto alerts = report.earlyFailureWarnings;
    auto mediaCount = report.mediaAndBadSectorCount;

    // The estimate replaces both scores, including a performance score the report may have carried
    // without a health score.
    if (!health) {
        const auto estimated = estimatedScores(kind, kernelTelemetry, usbBridge, partitionHealth, hardwareCapabilities);
        health = estimated.health;
        performance = estimated.performance;
    }

    if (kernelTelemetry) {
        const auto& kernel = *kernelTelemetry;
        // With a S.M.A.R.T. score, one error caps health at 65 and six or more at 15. The test
        // must look at report.healthScore, because the local health always has a value by this
        // point, estimated or not.
        if (const auto n = kernel.totalErrors(); n > 0) {
            mediaCount = saturatingAdd(mediaCount, n);
            // An estimated score already reflects the errors; a S.M.A.R.T. score that missed them is capped.
            if (report.healthScore) health = std::min(*health, 75 - scoring::cappedPenalty(n, 10, 0, 60));
            performance = cappedAt(performance, 50);
            // Put in front so that the critical finding leads the list; the other alerts of this
            // method go to the end.
            alerts.insert(alerts.begin(),
                          makeAlert(kernelIOErrors, report.id, Severity::critical, true, fmt::arg("n", n),
                                    fmt::arg("readErrors", kernel.readErrors),
                                    fmt::arg("writeErrors", kernel.writeErrors)));
        } else if (const auto r = kernel.totalRetries(); r > 0) {
            // Retries without errors leave a S.M.A.R.T. health score as it is and only limit
            // performance.
            performance = cappedAt(performance, 75);
            alerts.push_back(makeAlert(kernelIORetries, report.id, Severity::warning, false, fmt::arg("r", r),
                                       fmt::arg("readRetries", kernel.readRetries),
                                       fmt::arg("writeRetries", kernel.writeRetries)));
        }
    }

    if (usbBridge) {
        const auto& usb = *usbBridge;
        if (isBottleneckedForStorage(usb.linkSpeed)) {
            performance = cappedAt(performance, 45);
            alerts.push_back(makeAlert(usbSpeedBottleneck, report.id, Severity::advisory, false,
                                       fmt::arg("label", label(usb.linkSpeed)),
                                       fmt::arg("chipset", usb.bridgeChipsetGuess), fmt::arg("vidPid", usb.vidPidHex()),
                                       fmt::arg("transport", usb.transportModeLabel())));
        }
        // A single over-current event makes the alert critical, since the port then cut or limited
        // power; failed enumerations and the like stay a warning.
        if (const auto t = usb.totalPortBusErrors(); t >= 1) {
            alerts.push_back(makeAlert(usbPortBusErrors, report.id,
                                       usb.portOverCurrentCount > 0 ? Severity::critical : Severity::warning, false,
                                       fmt::arg("t", t), fmt::arg("overCurrent", usb.portOverCurrentCount),
                                       fmt::arg("enumeration", usb.portEnumerationFailures),
                                       fmt::arg("address", usb.portAddressFailures),
                                       fmt::arg("eof2", usb.portEOF2Violations)));
        }
        if (usb.isLowPowerForMechanicalHDD() && kind == DriveMediumKind::hdd) {
            alerts.push_back(makeAlert(usbLowPowerHDD, report.id, Severity::advisory, false,
                                       fmt::arg("mA", usb.portCurrentLimitMA.value_or(0))));
        }
    }

    // The same condition and cap as in estimatedScores, so an estimated report is not lowered
    // twice.
    if (partitionHealth && partitionHealth->isLowFreeSpaceWearRisk() && isSSDClass(kind)) {
        performance = cappedAt(performance, 70);
        alerts.push_back(
            makeAlert(ssdLowFreeSpace, report.id, Severity::advisory, false,
                      fmt::arg("free", partitionHealth->freePercent())));
    }

    DriveDiagnosticReport enriched = report;
    // The serial number from S.M.A.R.T. wins; the bridge's own is used only where the report has
    // none.
    if (enriched.serialNumber.empty() && usbBridge) enriched.serialNumber = usbBridge->serialNumber;
    // An answer from the hardware probe overrides what the report said about TRIM; a probe without
    // an answer leaves it standing.
    if (hardwareCapabilities && hardwareCapabilities->supportsUnmapTrim.has_value()) {
        enriched.trimSupported = hardwareCapabilities->supportsUnmapTrim;
    }
    enriched.healthScore = health;
    enriched.performanceScore = performance;
    // The grade is taken from the final health, so it has to follow every cap above.
    enriched.healthGrade = driveHealthGradeFrom(health);
    enriched.mediaAndBadSectorCount = mediaCount;
    // These three are assigned even when empty, which clears older values in the report; the
    // hardware capabilities are replaced only when new ones were passed.
    enriched.kernelTelemetry = kernelTelemetry;
    enriched.usbBridge = usbBridge;
    enriched.partitionHealth = partitionHealth;
    if (hardwareCapabilities) enriched.hardwareCapabilities = hardwareCapabilities;
    // S.M.A.R.T. rows are never mixed with these. The substitute table is built only for a report
    // that has no attributes.
    if (enriched.attributes.empty()) {
        enriched.attributes = buildKernelAndUSBDiagnosticAttributes(kind, kernelTelemetry, usbBridge, hardwareCapabilities);
    }
    enriched.earlyFailureWarnings = std::move(alerts);
    return enriched;
}

// Bad blocks, slow reads and a clean finish are exclusive cases, tried in that order, and each
// changes health alone; the performance score is left as it was.
DriveDiagnosticReport SmartDiagnosticsEngine::applySurfaceScanVerdict(const RescueToolsFound& rescueTools,
                                                                      const DriveDiagnosticReport& report,
                                                                      const SurfaceScanSummary& summary) {
    // A scan that finished no cell proves nothing, so the report keeps everything, including the
    // verdict of an earlier scan.
    if (summary.completedCells < 1) return report;

    // An unscored drive starts from 96, the same value estimatedScores starts from.
    std::int64_t health = report.healthScore.value_or(96);
    auto alerts = report.earlyFailureWarnings;
    // The verdict of an earlier scan of this drive gives way to this one.
    std::erase_if(alerts, [](const FailurePredictionAlert& alert) { return alert.id == "surface-bad-sectors"; });
    auto mediaCount = report.mediaAndBadSectorCount;

    const auto badBlocks = summary.badBlockCount;
    const auto criticalDelays = summary.criticalDelayCount;
    if (badBlocks >= 1) {
        const auto n = scoring::positiveCount(badBlocks);
        mediaCount = saturatingAdd(mediaCount, n);
        // One bad block caps health at 53, two at 41, and five or more at 10. Taking the minimum
        // keeps a drive that already scored lower where it was.
        health = std::min(health, 65 - scoring::cappedPenalty(n, 12, 0, 55));
        alerts.insert(alerts.begin(),
                      makeAlertNaming(rescueCloneTool(rescueTools, report.id), externaltexts::surfaceBadSectors,
                                      Severity::critical, true, fmt::arg("n", n),
                                      fmt::arg("target", summary.targetDisplayName)));
    } else if (criticalDelays >= 1) {
        // Each very slow read costs 4 points, up to 18 from the fifth on. With the floor below, 40
        // minus 18 would be 22 but stops at 25, and a drive already at 20 stays at 20.
        const auto loss = scoring::cappedPenalty(scoring::positiveCount(criticalDelays), 4, 0, 18);
        // The floor limits what slow reads can take away; it never lifts a drive that already scored lower.
        health = std::max<std::int64_t>(saturatingSubtract(health, loss), std::min<std::int64_t>(health, 25));
    } else if (summary.isCompleted && !summary.wasCancelled &&
               report.smartSource == SmartTelemetrySource::unavailableUSBBridge) {
        // A clean full read is the best evidence a bridge without S.M.A.R.T. pass-through can give.
        health = std::min<std::int64_t>(saturatingAdd<std::int64_t>(health, 4), 100);
    }

    DriveDiagnosticReport updated = report;
    updated.healthScore = health;
    updated.healthGrade = driveHealthGradeFrom(health);
    updated.earlyFailureWarnings = std::move(alerts);
    updated.mediaAndBadSectorCount = mediaCount;
    // The scan is new evidence, so the report is dated anew; enrichWithKernelAndBridgeTelemetry
    // keeps the time of the original reading.
    updated.sampledAt = std::chrono::system_clock::now();
    return updated;
}

}  // namespace drevon
