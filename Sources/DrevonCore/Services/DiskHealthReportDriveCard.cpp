/*
 * Builds the HTML card of a single drive: a header with name, notes and score badge, a grid of
 * metrics, then the fault, alert and attribute blocks. Small helpers each turn one part of the
 * diagnostic report into a finished fragment, and `driveCard` joins them in page order. A helper
 * whose data is missing returns an empty string, while a missing key metric or score keeps its
 * place and shows `absentValue`. Nothing is shared between calls; the report, the notes and the
 * language flag are passed down.
 */
#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/ranges.h>

#include <vector>

#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DiskHealthReportFragments.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::DiskHealthReportBuilder::fragments {

namespace {

constexpr ReportLabel temperatureLabel{"Temperature", "Sıcaklık"};
constexpr ReportLabel wearLabel{"Wear Level", "NAND Aşınma"};
constexpr ReportLabel powerOnLabel{"Power-On", "Çalışma Süresi"};
constexpr ReportLabel remainingLifeLabel{"Est. Remaining Life", "Tahmini Kalan Ömür"};
constexpr ReportLabel badSectorLabel{"Bad / Pending Sectors", "Bozuk / Bekleyen Sektör"};
constexpr ReportLabel kernelCountersLabel{"Kernel Errors / Retries", "Çekirdek Hata / Tekrar"};
constexpr ReportLabel kernelLatencyLabel{"Avg Latency (R/W)", "Ort. Gecikme (R/W)"};
constexpr ReportLabel apfsLabel{"APFS Free / Snapshots", "APFS Boş / Snapshot"};
constexpr ReportLabel nandLabel{"Apple NAND Silicon X-Ray", "Apple NAND Silikon X-Ray"};
constexpr ReportLabel noteLocationLabel{"Location", "Konum"};
constexpr ReportLabel noteTextLabel{"Notes", "Not"};
constexpr ReportLabel tenYearsOrMore{"> 10 years", "> 10 yıl"};
// This text uses fmt's brace syntax and the next one printf syntax, because they go to different
// formatters. Both languages of a label must keep the same placeholders in the same order.
constexpr ReportLabel daysFormat{"{} days", "{} gün"};
constexpr ReportLabel yearsFormat{"%.1f yrs (%d days)", "%.1f yıl (%d gün)"};

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new grade. The return after it covers values outside the enumeration with the colour of an
// unknown grade.
std::string_view gradeColour(DriveHealthGrade grade) {
    switch (grade) {
        case DriveHealthGrade::excellent: return "#10B981";
        case DriveHealthGrade::good: return "#34D399";
        case DriveHealthGrade::warning: return "#F59E0B";
        case DriveHealthGrade::critical: return "#F97316";
        case DriveHealthGrade::failing: return "#EF4444";
        case DriveHealthGrade::unknown: return "#64748B";
    }
    return "#64748B";
}

// Only an empty optional counts as absent. A value of zero that was read is still formatted, so a
// wear of 0 shows as "0%".
template <class T, class Format>
std::string orAbsent(const std::optional<T>& value, Format format) {
    return value ? format(*value) : std::string(absentValue);
}

// The result is plain text and must be escaped by the caller, since the longest range contains a
// ">" sign.
std::string remainingLifeText(const std::optional<std::int64_t>& days, bool turkish) {
    if (!days) return std::string(absentValue);
    const std::int64_t d = *days;
    // The limits are tested from the top down: 3650 days or more give "> 10 years", and 364 days
    // or fewer stay in days.
    if (d >= 3650) return std::string(tenYearsOrMore.in(turkish));
    if (d < 365) return fmt::format(fmt::runtime(daysFormat.in(turkish)), d);
    // For example, 800 days divided by 365.25 is about 2.19, which gives "2.2 yrs (800 days)".
    return fmt::sprintf(std::string(yearsFormat.in(turkish)), static_cast<double>(d) / 365.25, d);
}

// The leading space separates the pill from the drive name it follows inside the heading.
std::string labelPill(const std::optional<DriveUserNote>& note) {
    if (!note || note->customLabel.empty()) return {};
    return fmt::format(
        " <span class=\"pill\" style=\"background:#47E6C122;color:#47E6C1;border:1px solid #47E6C155;\">{}</span>",
        escapeHTML(note->customLabel));
}

// The parts are collected as raw text and escaped once after joining. Escaping a part earlier as
// well would turn an "&" into a doubled reference. A note with neither location nor text yields no
// block.
std::string noteBlock(const std::optional<DriveUserNote>& note, bool turkish) {
    if (!note) return {};
    std::vector<std::string> parts;
    if (!note->physicalLocation.empty()) {
        parts.push_back(fmt::format("{}: {}", noteLocationLabel.in(turkish), note->physicalLocation));
    }
    if (!note->notes.empty()) parts.push_back(fmt::format("{}: {}", noteTextLabel.in(turkish), note->notes));
    if (parts.empty()) return {};
    return fmt::format("<div class=\"muted\" style=\"margin-top:4px;\">{}</div>",
                       escapeHTML(fmt::format("{}", fmt::join(parts, " · "))));
}

// The fragment brings its own leading "·", so a drive without hardware data leaves no stray
// separator in the meta line.
std::string hardwarePart(const DriveDiagnosticReport& report) {
    if (!report.hardwareCapabilities) return {};
    const auto& hardware = *report.hardwareCapabilities;
    std::string out = fmt::format("· {} · {}", escapeHTML(hardware.sectorGeometryLabel()),
                                  escapeHTML(hardware.partitionSchemeShortLabel()));
    const auto badges = hardware.activeFeatureBadges();
    if (!badges.empty()) out += fmt::format(" · {}", escapeHTML(fmt::format("{}", fmt::join(badges, ", "))));
    return out;
}

std::string usbPart(const DriveDiagnosticReport& report) {
    if (!report.usbBridge) return {};
    return fmt::format("· {} · {}", escapeHTML(label(report.usbBridge->linkSpeed)),
                       report.usbBridge->isUASP ? "UASP" : "BOT");
}

// The bus as the report's language says it; names of interfaces (USB, SATA, Apple NVMe, Thunderbolt) are the same in
// both.
std::string_view busLabel(ferrow::DiskBusProtocol bus, bool turkish) {
    // The English report takes the raw value for every bus; only the Turkish one needs the cases
    // below.
    if (!turkish) return ferrow::rawValue(bus);
    switch (bus) {
        case ferrow::DiskBusProtocol::sdCard: return "SD Kart";
        case ferrow::DiskBusProtocol::diskImage: return "Disk Görüntüsü";
        case ferrow::DiskBusProtocol::network: return "Ağ";
        case ferrow::DiskBusProtocol::unknown: return "Depolama";
        case ferrow::DiskBusProtocol::appleFabric:
        case ferrow::DiskBusProtocol::thunderbolt:
        case ferrow::DiskBusProtocol::usb:
        case ferrow::DiskBusProtocol::sata: break;
    }
    return ferrow::rawValue(bus);
}

// Medium, size, bus and source are always present, so their separators stand in the format string.
// Firmware, serial number, hardware and USB parts carry their own separator and may be empty,
// leaving just a blank stretch between lines.
std::string metaLine(const DriveDiagnosticReport& report, bool turkish) {
    const std::string_view medium = turkish ? labelTR(report.mediumKind) : rawValue(report.mediumKind);
    const std::string_view source = turkish ? labelTR(report.smartSource) : labelEN(report.smartSource);
    const std::string firmware = report.firmwareRevision.empty() ? "" : "· FW " + escapeHTML(report.firmwareRevision);
    const std::string serial = report.serialNumber.empty() ? "" : "· SN " + escapeHTML(report.serialNumber);
    return fmt::format("{}\n        · {}\n        · {}\n        · {}\n        {}\n        {}\n        {}\n        {}",
                       escapeHTML(medium), escapeHTML(vyra::VyraByteFormatter::format(report.physicalDisk.sizeBytes)),
                       escapeHTML(busLabel(report.physicalDisk.busProtocol, turkish)), escapeHTML(source), firmware,
                       serial, hardwarePart(report), usbPart(report));
}

// These six metrics appear on every card, so cards line up even when a drive reports little.
// Written bytes are shown in decimal terabytes: 1.5e12 bytes become "1.50 TB". The sector count is
// shown only when the report says it has one; otherwise its stored number would pass for a
// reading.
std::string keyMetrics(const DriveDiagnosticReport& report, bool turkish) {
    const std::vector<std::string> metrics{
        metric(temperatureLabel.in(turkish),
               orAbsent(report.temperatureCelsius, [](std::int64_t t) { return fmt::format("{} °C", t); })),
        metric(wearLabel.in(turkish),
               orAbsent(report.wearPercent, [](std::int64_t w) { return fmt::format("{}%", w); })),
        metric("TBW",
               orAbsent(report.totalBytesWritten, [](double bytes) { return fmt::sprintf("%.2f TB", bytes / 1e12); })),
        metric(powerOnLabel.in(turkish),
               escapeHTML(orAbsent(report.powerOnHours,
                                   [turkish](std::uint64_t hours) { return powerOnHoursText(hours, turkish); }))),
        metric(remainingLifeLabel.in(turkish), escapeHTML(remainingLifeText(report.estimatedRemainingDays, turkish))),
        metric(badSectorLabel.in(turkish), report.hasSectorCount() ? fmt::format("{}", report.mediaAndBadSectorCount)
                                                                   : std::string(absentValue)),
    };
    return fmt::format("{}", fmt::join(metrics, "\n    "));
}

// Counters that were not reported are put in words, because "0 / 0" would read as a drive without
// errors. The latencies are printed whenever telemetry exists.
std::string kernelMetrics(const DriveDiagnosticReport& report, bool turkish) {
    if (!report.kernelTelemetry) return {};
    const auto& kernel = *report.kernelTelemetry;
    const auto counters = !kernel.errorCountersReported
                              ? std::string(turkish ? kCountersNotReportedTR : kCountersNotReportedEN)
                              : fmt::format("{} / {}", kernel.totalErrors(), kernel.totalRetries());
    return metric(kernelCountersLabel.in(turkish), counters) +
           metric(kernelLatencyLabel.in(turkish),
                  fmt::sprintf("%.2f / %.2f ms", kernel.avgReadLatencyMs(), kernel.avgWriteLatencyMs()));
}

std::string apfsMetric(const DriveDiagnosticReport& report, bool turkish) {
    if (!report.partitionHealth) return {};
    const auto& container = *report.partitionHealth;
    // The doubled percent sign prints a single one, so 41.3 percent free with 7 snapshots reads
    // "41.3% · 7".
    return metric(apfsLabel.in(turkish),
                  fmt::sprintf("%.1f%% · %d", container.freePercent(), container.localSnapshotCount));
}

std::string nandMetric(const DriveDiagnosticReport& report, bool turkish) {
    // The outer optional must be tested first, as the architecture lives inside the capabilities.
    if (!report.hardwareCapabilities || !report.hardwareCapabilities->nandArchitecture) return {};
    return metric(nandLabel.in(turkish), escapeHTML(report.hardwareCapabilities->nandArchitecture->shortSummary()));
}

// Returns a copy, or nothing when the map has no entry under this drive's key. `labelPill` and
// `noteBlock` both accept the empty result.
std::optional<DriveUserNote> noteFor(const DriveDiagnosticReport& report,
                                     const std::map<std::string, DriveUserNote>& driveNotes) {
    const auto found = driveNotes.find(DriveBaselineSnapshot::stableDriveKey(report));
    if (found == driveNotes.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::string driveCard(const DriveDiagnosticReport& report, const std::map<std::string, DriveUserNote>& driveNotes,
                      bool turkish) {
    const auto note = noteFor(report, driveNotes);
    // A score that rests on nothing read keeps its number, but neither a grade nor its colour.
    const bool estimate = report.healthRestsOnNothingRead();
    // The colour comes from `shownGrade` and not from `healthGrade`, which is used below only when
    // the score rests on something read.
    const std::string_view colour = gradeColour(report.shownGrade());
    const std::string_view gradeText =
        estimate ? (turkish ? kHealthEstimateNothingReadTR : kHealthEstimateNothingReadEN)
                 : (turkish ? labelTR(report.healthGrade) : labelEN(report.healthGrade));
    // The tags opened here are closed by later pieces, so the appends must keep their order: the
    // heading ends after the device path, and the header's inner block ends just before the score
    // badge.
    std::string out = "<section class=\"card\">\n  <div class=\"drive-header\">\n    <div>\n      <h2>";
    out += escapeHTML(report.displayName());
    out += labelPill(note);
    out += fmt::format(" <span class=\"mono muted\">({})</span></h2>\n      <div class=\"meta\">\n        ",
                       escapeHTML(host::shownDevicePath(report.id)));
    out += metaLine(report, turkish);
    out += "\n      </div>\n      ";
    out += noteBlock(note, turkish);
    // Placeholder 0 is used twice, giving border and text of the badge the same colour.
    out += fmt::format(
        "\n    </div>\n    <div class=\"score-badge\" style=\"border-color:{0};color:{0};\">\n"
        "      <div class=\"score-num\">{1}</div>\n      <div class=\"score-label\">{2}</div>\n    </div>\n  </div>\n"
        "  <div class=\"metrics-grid\">\n    ",
        colour, orAbsent(report.healthScore, [](std::int64_t s) { return fmt::format("{}%", s); }),
        escapeHTML(gradeText));
    out += keyMetrics(report, turkish);
    out += "\n    ";
    // Kernel, APFS and NAND metrics join the same grid as the key metrics. Each may be empty and
    // then adds only white space.
    out += kernelMetrics(report, turkish);
    out += "\n    ";
    out += apfsMetric(report, turkish);
    out += "\n    ";
    out += nandMetric(report, turkish);
    out += "\n  </div>\n  ";
    // The grid is closed by now, so the remaining blocks take their place below it, directly
    // inside the card.
    out += faultBlock(report, turkish);
    out += "\n  ";
    out += alertBlock(report.earlyFailureWarnings, turkish);
    out += "\n  ";
    out += attributeBlock(report, turkish);
    out += "\n</section>";
    return out;
}

}  // namespace drevon::DiskHealthReportBuilder::fragments
