#pragma once
// The colour of a drive temperature: red from the critical threshold, amber from the warning threshold, else the
// studio's accent. The studio uses the user's thresholds; the menu bar's popover has fixed ones.

#include <cstdint>

#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app {

inline constexpr std::int64_t popoverWarningCelsius = 55;
inline constexpr std::int64_t popoverCriticalCelsius = 68;

vyra::VyraColor temperatureTint(std::int64_t celsius, std::int64_t warningCelsius, std::int64_t criticalCelsius);

}  // namespace drevon::app
