/*
 * Rounds a drive's estimated daily writes to the forecast's 5 GB grid, or returns nothing when the
 * estimate is unusable.
 */
#include "DrevonApp/ViewModels/WhatIfDailyWrite.hpp"

#include <algorithm>
#include <cmath>

namespace drevon::app {

namespace {
constexpr double smallestEstimate = 5;
constexpr double step = 5;
constexpr double lowest = 10;
constexpr double highest = 500;
}  // namespace

std::optional<double> whatIfDailyWriteFromEstimate(std::optional<double> estimatedDailyWriteGB) {
    if (!estimatedDailyWriteGB || std::isnan(*estimatedDailyWriteGB) || *estimatedDailyWriteGB < smallestEstimate) {
        return std::nullopt;
    }
    // Infinity clamps to the top like any estimate beyond it.
    const double rounded = std::isinf(*estimatedDailyWriteGB) ? highest : std::round(*estimatedDailyWriteGB / step) * step;
    // The clamp comes after rounding: 7.4 rounds to 5 and is lifted to 10, while 12.5 gives 15.
    return std::clamp(rounded, lowest, highest);
}

}  // namespace drevon::app
