/*
 * Turns a drive report into the text lines of the status output; nothing is printed here, the
 * caller does that. statusDriveLines() sets the order: identity and health for each drive, then
 * kernel, USB, partition, hardware and baseline lines where the report holds that data, then
 * warnings and the leading attributes. The helpers above it build one part each. Absent readings
 * show as a dash or "N/A", so that they are not taken for zero.
 */
#include "DrevonCLI/StatusLayout.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "DrevonCLI/BaselineChangeText.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/SeverityText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::cli {
namespace {

constexpr std::size_t kAttributeLines = 10;
constexpr std::string_view kNone = "—";

// Brings its own leading space, so a drive without a note or with an empty label leaves no gap
// after its name. The label Backup gives ["Backup"] in the line.
std::string labelPart(const std::optional<DriveUserNote>& note) {
    if (!note || note->customLabel.empty()) return "";
    return " [\"" + note->customLabel + "\"]";
}

std::string identityLine(const DriveDiagnosticReport& report, const std::optional<DriveUserNote>& note) {
    return fmt::format("[{}] {}{} ({}, {})", report.id, report.displayName(), labelPart(note),
                       vyra::VyraByteFormatter::format(report.physicalDisk.sizeBytes), rawValue(report.mediumKind));
}

template <class T>
std::string orNone(const std::optional<T>& value, std::string_view unit) {
    // The unit goes only with a value: 41 becomes "41°C", while a missing reading is the bare
    // dash, not a dash with a unit.
    return value ? fmt::format("{}{}", *value, unit) : std::string(kNone);
}

std::string healthLine(const DriveDiagnosticReport& report) {
    // A missing score affects only this part: the grade beside it is still printed.
    const std::string health = report.healthScore ? fmt::format("{}%", *report.healthScore) : "N/A";
    // Decimal terabytes, not binary ones: 2,500,000,000,000 bytes print as "2.50 TB".
    const std::string written =
        report.totalBytesWritten ? fmt::sprintf("%.2f TB", *report.totalBytesWritten / 1e12) : std::string(kNone);
    // A score that rests on nothing read keeps its number, but no grade.
    const auto grade = report.healthRestsOnNothingRead() ? kHealthEstimateNothingReadEN : labelEN(report.healthGrade);
    return fmt::format("    Health: {} ({}) | Temp: {} | Wear: {} | TBW: {} | Source: {}", health, grade, orNone(report.temperatureCelsius, "°C"),
                       orNone(report.wearPercent, "%"), written, labelEN(report.smartSource));
}

std::string kernelLine(const KernelDriverTelemetry& kernel) {
    const auto latency = fmt::sprintf("Avg Latency R/W=%.2f/%.2f ms", kernel.avgReadLatencyMs(), kernel.avgWriteLatencyMs());
    // Counters that were not reported must not be printed as figures, since a 0 would read as no
    // errors. The latency does not depend on this flag and is shown either way.
    if (!kernel.errorCountersReported) {
        return fmt::format("    Kernel I/O: Errors and Retries {} | {}", kCountersNotReportedEN, latency);
    }
    return fmt::sprintf("    Kernel I/O: Errors R/W=%llu/%llu | Retries R/W=%llu/%llu | ", kernel.readErrors,
                        kernel.writeErrors, kernel.readRetries, kernel.writeRetries) +
           latency;
}

std::string usbLine(const USBBridgeTelemetry& usb) {
    std::string line = fmt::format("    USB Bridge: {} | {} | {} ({})", label(usb.linkSpeed),
                                   usb.isUASP ? "UASP (Fast SCSI Queue)" : "BOT (Legacy Bulk-Only)",
                                   usb.bridgeChipsetGuess, usb.vidPidHex());
    // The bus error count belongs to the port part, so it appears only together with a known
    // current limit.
    if (usb.portCurrentLimitMA) {
        line += fmt::format(" | Port {} mA ({} bus err)", *usb.portCurrentLimitMA, usb.totalPortBusErrors());
    }
    if (!usb.serialNumber.empty()) line += " | SN " + usb.serialNumber;
    return line;
}

std::string apfsLine(const PartitionContainerHealth& container) {
    // Left out below one byte, so the line carries no empty "Purgeable" entry.
    const std::string purgeable =
        container.purgeableBytes >= 1 ? " | Purgeable: " + vyra::VyraByteFormatter::format(container.purgeableBytes)
                                      : "";
    // The fmt version of sprintf knows the type of each argument, so the result of size() works
    // with %d. With the C function the same pattern would need a matching length modifier.
    return fmt::sprintf("    APFS Info:  %.1f%% free (%s)%s | FileVault: %s | Snapshots: %d | Volumes: %d",
                        container.freePercent(), vyra::VyraByteFormatter::format(container.capacityFreeBytes),
                        purgeable, container.hasFileVaultEnabled ? "ON" : "OFF", container.localSnapshotCount,
                        container.apfsVolumes.size());
}

// Gives one line, or two when the NAND architecture is known. A drive without feature badges is
// described as "Standard Block I/O" instead of ending in an empty list.
std::vector<std::string> hardwareLines(const DriveHardwareCapabilities& hardware) {
    const auto badges = hardware.activeFeatureBadges();
    const std::string features = badges.empty() ? "Standard Block I/O" : fmt::format("{}", fmt::join(badges, ", "));
    std::vector<std::string> lines{fmt::format("    Hardware:   Sectors {} | Table: {} | Features: {}",
                                               hardware.sectorGeometryLabel(), hardware.partitionSchemeShortLabel(),
                                               features)};
    if (const auto& nand = hardware.nandArchitecture) {
        std::string line = "    NAND X-Ray: " + nand->shortSummary() + " | Controller: " + nand->controllerClass;
        // The chip identifier and the die name can each be empty on their own, so each is checked
        // before its brackets or label are added.
        if (!nand->chipID.empty()) line += " (" + nand->chipID + ")";
        if (!nand->nandMarketingName.empty()) line += " | Die: " + nand->nandMarketingName;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string baselineLine(const DriveDiagnosticReport& report, const DriveBaselineDelta& delta) {
    const auto read = baselineReadings(report);
    // The plus flag in the patterns forces a sign, so 3 new bad sectors read "+3" and a health
    // loss of 5 reads "-5%". The doubled percent sign stands for a literal one. Each change is
    // paired with the reading of the same figure, so keep the pairs together when adding one.
    return fmt::sprintf("    Baseline Δ: Health %s | New Bad Sectors: %s | New Kernel Err: %s | Added TBW: %s",
                        changeText("%+lld%%", delta.healthDelta, read.health),
                        changeText("%+lld", delta.newBadSectors, read.badSectors),
                        changeText("%+lld", delta.newKernelErrors, read.kernelErrors),
                        addedWrittenText(delta.addedWrittenBytes, read.written));
}

// An ATA life-left row's name says what its normalized value holds; the raw value beside it is a
// vendor counter (the P/E cycles in Samsung's ID 177).
std::string attributeValue(const SmartAttributeItem& row) {
    // All three conditions are needed: without a normalized value there is nothing to show as a
    // percentage, and outside the wear category it need not be one. A normalized 97 with a raw 52
    // prints "97% (raw 52)"; other rows take the general form below.
    if (row.attributeID && row.category == SmartAttributeCategory::wear && row.normalizedValue) {
        return fmt::format("{}% (raw {})", *row.normalizedValue, row.formattedValue);
    }
    return attributeValueIn(row, false);
}

}  // namespace

std::vector<std::string> statusHeadingLines(std::size_t driveCount) {
    return {fmt::format("Drevon — Disk Health, Kernel I/O & S.M.A.R.T. Diagnostics ({} physical drive(s))",
                        driveCount),
            ruleLine(82)};
}

std::vector<std::string> statusDriveLines(const DriveDiagnosticReport& report, const std::optional<DriveUserNote>& note,
                                          const std::optional<DriveBaselineDelta>& delta) {
    // These two lines need no optional part of the report, so even a drive with no telemetry gets
    // them.
    std::vector<std::string> lines{identityLine(report, note), healthLine(report)};
    if (report.kernelTelemetry) lines.push_back(kernelLine(*report.kernelTelemetry));
    if (report.usbBridge) lines.push_back(usbLine(*report.usbBridge));
    if (report.partitionHealth) lines.push_back(apfsLine(*report.partitionHealth));
    if (report.hardwareCapabilities) {
        for (auto& line : hardwareLines(*report.hardwareCapabilities)) lines.push_back(std::move(line));
    }
    // A delta in which nothing changed adds no line, just like a missing one.
    if (delta && delta->hasAnyChange()) lines.push_back(baselineLine(report, *delta));
    for (const auto& warning : report.earlyFailureWarnings) {
        lines.push_back("    ⚠ [" + inCapitals(warning.severity) + "] " + warning.titleEN);
    }
    // Caps the list at the first ten rows in the report's own order, with no sorting by severity:
    // 25 attributes show 10, and 4 show 4. The minimum also keeps the index below within the
    // vector.
    const auto shown = std::min(report.attributes.size(), kAttributeLines);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& row = report.attributes[i];
        // A value nobody measured has no verdict to show.
        const auto verdict = row.hasVerdict() ? " [" + inCapitals(row.severity) + "]" : std::string();
        lines.push_back("      • " + row.code + " " + row.nameEN + ": " + attributeValue(row) + verdict);
    }
    return lines;
}

}  // namespace drevon::cli
