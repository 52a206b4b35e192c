#include "DrevonApp/Views/StudioHeaderPresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TemperatureTint.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

std::optional<StudioHealthChip> studioHealthChip(const RedidIvuzuvViewModel& viewModel) {
    const auto score = viewModel.lowestHealthScore();
    if (!score) return std::nullopt;
    StudioHealthChip chip{
        .dotColor = SmartVisualStyle::color(driveHealthGradeFrom(score)),
        .healthText = vyra::vyraText(fmt::format("Health {}%", *score), fmt::format("Sağlık %{}", *score),
                                     std::nullopt, viewModel.language()),
        .temperatureText = std::nullopt,
        .temperatureColor = SmartVisualStyle::accent(),
    };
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
