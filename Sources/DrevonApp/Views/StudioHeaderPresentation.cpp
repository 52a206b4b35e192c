/*
 * Works out what the header shows from the view model's current state, without touching a widget.
 * One function sums up the fleet's health, the other decides which actions are enabled or busy;
 * both only read.
 */
#include "DrevonApp/Views/StudioHeaderPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ShownHealth.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TemperatureTint.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

std::optional<StudioHealthChip> studioHealthChip(const RedidIvuzuvViewModel& viewModel) {
    // The drive with the lowest score speaks for the fleet, an estimate with its own words and no grade's colour.
    const DriveDiagnosticReport* lowest = nullptr;
    for (const auto& report : viewModel.driveReports()) {
        // Reports without a score are skipped, and the strict comparison keeps the first of
        // equals: scores 85, 70, none, 70 pick the second drive.
        if (report.healthScore && (!lowest || *report.healthScore < *lowest->healthScore)) lowest = &report;
    }
    if (!lowest) return std::nullopt;
    // The result is dereferenced unchecked, relying on the loop having chosen only a report with a
    // score.
    const auto health = *labelledDriveHealth(*lowest, viewModel.language());
    StudioHealthChip chip{
        .dotColor = health.color,
        .healthText = health.text,
        .temperatureText = std::nullopt,
        .temperatureColor = SmartVisualStyle::accent(),
    };
    // The peak comes from the view model as a whole, so it may belong to another drive than the
    // score beside it.
    if (const auto peak = viewModel.peakTemperatureCelsius()) {
        const auto& settings = viewModel.settings();
        chip.temperatureText = fmt::format("· {}°C", *peak);
        chip.temperatureColor = temperatureTint(*peak, settings.tempWarningCelsius, settings.tempCriticalCelsius);
    }
    return chip;
}

StudioHeaderActions studioHeaderActions(const RedidIvuzuvViewModel& viewModel) {
    const bool hasDrives = !viewModel.driveReports().empty();
    return {
        .reportEnabled = hasDrives,
        .auditEnabled = hasDrives && !viewModel.isRunningFullAudit(),
        .auditBusy = viewModel.isRunningFullAudit(),
        .refreshEnabled = !viewModel.isLoadingDrives(),
        .refreshBusy = viewModel.isLoadingDrives(),
    };
}

}  // namespace drevon::app
