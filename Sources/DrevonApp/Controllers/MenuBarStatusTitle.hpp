#pragma once
// The short fleet summary beside the emblem in the menu bar: scan progress, a critical-alert mark, or the lowest
// health score with the highest temperature. Every title but the empty one starts with a blank.

#include <cstdint>
#include <optional>
#include <string>

namespace drevon::app {

struct MenuBarFleetState {
    // The running scan's progress, 0 to 1; absent when no scan runs or it reported nothing yet.
    std::optional<double> scanProgressFraction;
    std::int64_t criticalAlertCount = 0;
    std::optional<std::int64_t> lowestHealthScore;
    std::optional<std::int64_t> peakTemperatureCelsius;
};

std::string menuBarStatusTitle(const MenuBarFleetState& state);

}  // namespace drevon::app
