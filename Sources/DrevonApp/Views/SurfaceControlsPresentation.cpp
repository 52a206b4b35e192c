/*
 * Turns the mode, the scan range and the selected drive into display texts and stepper limits,
 * through functions that keep no state. The mode texts choose between two languages with pick,
 * while the range texts and the prompt go through vyraText.
 */
#include "DrevonApp/Views/SurfaceControlsPresentation.hpp"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

bool isTurkish(vyra::VyraLanguage language) { return language == vyra::VyraLanguage::tr; }

std::string pick(std::string_view en, std::string_view tr, vyra::VyraLanguage language) {
    return std::string(isTurkish(language) ? tr : en);
}

// The value cut towards zero, as the stepper labels show it.
long long wholePercent(double percent) {
    // Finiteness is checked first, because converting NaN or infinity to an integer is undefined.
    // 37.9 gives 37.
    return std::isfinite(percent) ? static_cast<long long>(std::trunc(percent)) : 0;
}

}  // namespace

std::string surfaceModeTitle(SurfaceScanMode mode, vyra::VyraLanguage language) {
    return pick(titleEN(mode), titleTR(mode), language);
}

std::string surfaceModeSubtitle(SurfaceScanMode mode, vyra::VyraLanguage language) {
    return pick(subtitleEN(mode), subtitleTR(mode), language);
}

std::string surfaceModeDuration(SurfaceScanMode mode, vyra::VyraLanguage language) {
    return pick(estimatedDurationEN(mode), estimatedDurationTR(mode), language);
}

std::string surfaceRangeLabel(double startPercent, double endPercent, vyra::VyraLanguage language) {
    // A doubled %% prints one percent sign. Turkish puts it before the number, so %%%.0f turns 25
    // into %25.
    return vyra::vyraText(fmt::sprintf("LBA Range: %.0f%% → %.0f%%", startPercent, endPercent),
                          fmt::sprintf("LBA Tarama Aralığı: %%%.0f → %%%.0f", startPercent, endPercent), std::nullopt,
                          language);
}

std::string surfaceRangeStartLabel(double startPercent, vyra::VyraLanguage language) {
    const auto value = wholePercent(startPercent);
    return vyra::vyraText(fmt::format("Start {}%", value), fmt::format("Başlangıç %{}", value), std::nullopt, language);
}

std::string surfaceRangeEndLabel(double endPercent, vyra::VyraLanguage language) {
    const auto value = wholePercent(endPercent);
    return vyra::vyraText(fmt::format("End {}%", value), fmt::format("Bitiş %{}", value), std::nullopt, language);
}

SurfaceStepperBounds surfaceRangeStartBounds(double endPercent) {
    // An end of 60 lets the start reach 55. An end of 3 would give -2, which is raised to 0 so the
    // maximum never falls below the minimum.
    return {0, std::max(endPercent - surfaceRangeStep, 0.0)};
}

SurfaceStepperBounds surfaceRangeEndBounds(double startPercent) {
    // A start of 98 would give 103, which is lowered to 100.
    return {std::min(startPercent + surfaceRangeStep, 100.0), 100};
}

std::string surfaceTargetPlaceholder(const DriveDiagnosticReport* selectedDrive, const std::string& devicePath,
                                     vyra::VyraLanguage language) {
    if (selectedDrive) return selectedDrive->displayName() + " · " + devicePath;
    return vyra::vyraText("Select a drive or browse…", "Disk seçin veya göz atın…", std::nullopt, language);
}

}  // namespace drevon::app
