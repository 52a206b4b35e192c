/*
 * Tries scan progress, critical alerts and health in that order and returns at the first that
 * applies.
 */
#include "DrevonApp/Controllers/MenuBarStatusTitle.hpp"

#include <cmath>

#include <fmt/format.h>

namespace drevon::app {

std::string menuBarStatusTitle(const MenuBarFleetState& state) {
    if (state.scanProgressFraction) {
        // Rounded to the nearest whole percent: 0.637 shows as 64%.
        return fmt::format(" {}%", static_cast<std::int64_t>(std::round(*state.scanProgressFraction * 100)));
    }
    if (state.criticalAlertCount >= 1) return " !";
    // A temperature without a score is not shown.
    if (!state.lowestHealthScore) return "";
    if (!state.peakTemperatureCelsius) return fmt::format(" {}%", *state.lowestHealthScore);
    return fmt::format(" {}% \u00b7 {}\u00b0", *state.lowestHealthScore, *state.peakTemperatureCelsius);
}

}  // namespace drevon::app
