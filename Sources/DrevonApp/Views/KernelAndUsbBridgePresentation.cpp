/*
 * Turns a drive's kernel, USB and hardware telemetry into display values: a title and text with a
 * colour for a cell, a symbol and text for a chip. It creates no widgets and keeps no state, so
 * the card can call it afresh for each report. Wording that depends on the language goes through
 * studioText, which is handed both versions; identifiers and units are the same in both.
 */
#include "DrevonApp/Views/KernelAndUsbBridgePresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr std::int64_t lowPowerPortMilliamperes = 500;

std::string pairText(std::uint64_t read, std::uint64_t write) {
    return fmt::format("{} / {}", read, write);
}

// The warning needs both a mechanical disk and a limit of 500 mA or less, the bound included. An
// hdd at 500 mA with 2 faults gives the warning bolt and "500 mA · 2 err"; the same disk at 900 mA
// without faults gives the plain bolt and "900 mA".
TelemetryChip portPowerChip(std::int64_t milliamperes, std::int64_t faults, DriveMediumKind mediumKind) {
    const bool starvesDisk = milliamperes <= lowPowerPortMilliamperes && mediumKind == DriveMediumKind::hdd;
    auto text = fmt::format("{} mA", milliamperes);
    if (faults >= 1) text += fmt::format(" · {} err", faults);
    return {starvesDisk ? "bolt.trianglebadge.exclamationmark.fill" : "bolt.fill", std::move(text)};
}

}  // namespace

std::string kernelCardTitle(vyra::VyraLanguage language) {
    return studioText("Zero-Root Kernel I/O Radar & Hardware Bridge",
                         "Sıfır-Root Çekirdek G/Ç Radarı ve Donanım Köprüsü", language);
}

std::vector<TelemetryCell> kernelCounterCells(const KernelDriverTelemetry& kernel, vyra::VyraLanguage language) {
    // One non-zero side is enough to colour the whole cell: 0 read errors and 3 write errors show
    // as "0 / 3" in red.
    const bool anyError = kernel.readErrors != 0 || kernel.writeErrors != 0;
    const bool anyRetry = kernel.readRetries != 0 || kernel.writeRetries != 0;
    // Counters the driver does not keep are shown as such, in the quiet colour, never as a healthy zero.
    const auto counterCell = [&](std::string title, std::uint64_t read, std::uint64_t write, vyra::VyraColor colour) {
        // This check comes before the values are used, so the colour passed in is dropped too. It
        // covers errors and retries only; latency and session traffic below are shown whether or
        // not the driver reports error counters.
        if (!kernel.errorCountersReported) {
            return TelemetryCell{std::move(title), studioText(kCountersNotReportedEN, kCountersNotReportedTR, language),
                                 vyra::VyraGlassTokens::textSecondary()};
        }
        return TelemetryCell{std::move(title), pairText(read, write), colour};
    };
    return {
        counterCell(studioText("Kernel Errors (R/W)", "Çekirdek Hata (O/Y)", language), kernel.readErrors,
                    kernel.writeErrors, anyError ? StudioColors::alertRed() : SmartVisualStyle::accent()),
        counterCell(studioText("I/O Retries (R/W)", "G/Ç Tekrarı (O/Y)", language), kernel.readRetries,
                    kernel.writeRetries, anyRetry ? StudioColors::orange() : SmartVisualStyle::accent()),
        {studioText("Avg Latency (R/W)", "Ort. Gecikme (O/Y)", language),
         fmt::sprintf("%.2f / %.2f ms", kernel.avgReadLatencyMs(), kernel.avgWriteLatencyMs()),
         vyra::VyraColor::white(1)},
        {studioText("Session I/O (R/W)", "Oturum Verisi (O/Y)", language),
         unsignedByteText(kernel.sessionBytesRead) + " / " + unsignedByteText(kernel.sessionBytesWritten),
         vyra::VyraGlassTokens::textSecondary()},
    };
}

vyra::VyraColor usbLinkTierColor(USBLinkSpeedTier tier) {
    return isBottleneckedForStorage(tier) ? StudioColors::orange() : SmartVisualStyle::accent();
}

std::vector<TelemetryChip> usbBridgeChips(const USBBridgeTelemetry& bridge, DriveMediumKind mediumKind) {
    std::vector<TelemetryChip> chips{
        {"cpu.fill", bridge.bridgeChipsetGuess},
        {"number", bridge.vidPidHex()},
        {bridge.isUASP ? "bolt.horizontal.fill" : "tortoise.fill", bridge.transportModeLabel()},
    };
    // A limit that is absent adds no chip at all, and the bus errors, which are part of that
    // chip's text, are then not shown either.
    if (bridge.portCurrentLimitMA) {
        chips.push_back(portPowerChip(*bridge.portCurrentLimitMA, bridge.totalPortBusErrors(), mediumKind));
    }
    if (!bridge.serialNumber.empty()) chips.push_back({"barcode", "SN " + bridge.serialNumber});
    return chips;
}

std::vector<TelemetryChip> hardwareChips(const DriveHardwareCapabilities& hardware, vyra::VyraLanguage language) {
    // Kept in a local because both language versions of the text are built before studioText picks
    // one.
    const auto geometry = hardware.sectorGeometryLabel();
    std::vector<TelemetryChip> chips{
        {"square.grid.2x2", studioText("Sectors " + geometry, "Sektör " + geometry, language)},
        {"rectangle.split.3x1", hardware.partitionSchemeShortLabel()},
    };
    for (auto& badge : hardware.activeFeatureBadges()) chips.push_back({"checkmark.seal.fill", std::move(badge)});
    return chips;
}

}  // namespace drevon::app
