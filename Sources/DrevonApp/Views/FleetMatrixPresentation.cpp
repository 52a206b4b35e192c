/*
 * Turns a drive report into the texts and colours of one matrix line, without touching any widget.
 * fleetMatrixRow() fills the simple cells itself and leaves the kernel-error and bus cells, which
 * have several cases, to helpers. A missing reading becomes a dash or a phrase, never a zero, so
 * it cannot pass for a measured value.
 */
#include "DrevonApp/Views/FleetMatrixPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/ShownHealth.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

// The views point at string literals, so what mediumText() returns stays valid for the whole run.
struct MediumTexts {
    std::string_view en;
    std::string_view tr;
};

constexpr auto mediumRows = host::makeRawTable<DriveMediumKind, MediumTexts>({
    {DriveMediumKind::nvmeSSD, {"NVMe SSD", "NVMe SSD"}},
    {DriveMediumKind::sataSSD, {"SATA SSD", "SATA SSD"}},
    {DriveMediumKind::hdd, {"Mechanical HDD", "Mekanik HDD"}},
    {DriveMediumKind::usbFlash, {"USB / SD Flash", "USB / SD Bellek"}},
    {DriveMediumKind::virtualImage, {"Disk Image", "Disk İmajı"}},
    {DriveMediumKind::unknown, {"Storage", "Depolama"}},
});

// Stands for a value the report does not have.
constexpr std::string_view dash = "—";

vyra::VyraColor white(double opacity) { return vyra::VyraColor::white(opacity); }

FleetMatrixCell kernelErrorsCell(const DriveDiagnosticReport& report, vyra::VyraLanguage language) {
    if (!report.kernelTelemetry) return {std::string(dash), SmartVisualStyle::accent()};
    // From here on telemetry exists, but it may still lack error counters, which is a case of its
    // own.
    const auto& kernel = *report.kernelTelemetry;
    // The column has no room for the card's whole sentence; a zero here would read as a clean record.
    if (!kernel.errorCountersReported) {
        return {studioText("not reported", "bildirilmiyor", language), vyra::VyraGlassTokens::textSecondary()};
    }
    // Only errors turn the cell red. With 0 errors and 12 retries it reads "E:0 R:12" and stays in
    // the accent.
    const auto errors = kernel.totalErrors();
    return {fmt::format("E:{} R:{}", errors, kernel.totalRetries()),
            errors > 0 ? StudioColors::red() : SmartVisualStyle::accent()};
}

FleetMatrixCell busOrLinkCell(const DriveDiagnosticReport& report) {
    // A USB bridge takes precedence over the disk's bus protocol: the cell then names the link
    // speed, in orange when that speed holds storage back.
    if (report.usbBridge) {
        const auto speed = report.usbBridge->linkSpeed;
        return {std::string(label(speed)),
                isBottleneckedForStorage(speed) ? StudioColors::orange() : vyra::VyraGlassTokens::textSecondary()};
    }
    return {std::string(rawValue(report.physicalDisk.busProtocol)), vyra::VyraGlassTokens::textSecondary()};
}

}  // namespace

std::string_view mediumText(DriveMediumKind kind, vyra::VyraLanguage language) {
    const auto& texts = mediumRows.raw(kind);
    return language == vyra::VyraLanguage::tr ? texts.tr : texts.en;
}

FleetMatrixRow fleetMatrixRow(const DriveDiagnosticReport& report, const std::string& devicePath,
                              vyra::VyraLanguage language) {
    // The same colour goes to the leading dot and the health cell, so they agree.
    const auto grade = driveGradeColor(report);
    // May be empty. A figure gets its percent sign below, so "96" shows as "96%"; without one the
    // cell reads "SAT" and has no detail.
    const auto health = driveHealthRingFigure(report, language);
    // Latency needs only the telemetry itself, so it can show a number, such as 0.4 as "0.40 ms",
    // while the error cell says the counters are not reported.
    const auto& kernel = report.kernelTelemetry;
    return {
        .gradeColor = grade,
        .name = report.displayName(),
        .deviceLine = fmt::format("{} · {} · {}", devicePath,
                                  vyra::VyraByteFormatter::format(report.physicalDisk.sizeBytes),
                                  mediumText(report.mediumKind, language)),
        .health = {health ? health->text + "%" : std::string("SAT"), grade, health ? health->detail : std::string()},
        .temperature = {report.temperatureCelsius ? fmt::format("{}°C", *report.temperatureCelsius)
                                                  : std::string(dash),
                        white(0.9)},
        .readLatency = {kernel ? fmt::format("{:.2f} ms", kernel->avgReadLatencyMs()) : std::string(dash),
                        vyra::VyraGlassTokens::textSecondary()},
        .kernelErrors = kernelErrorsCell(report, language),
        .busOrLink = busOrLinkCell(report),
    };
}

}  // namespace drevon::app
