/*
 * Tests the critical threshold before the warning one, so with thresholds 55 and 68 a reading of
 * 68 is red, not amber.
 */
#include "DrevonApp/Views/TemperatureTint.hpp"

#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app {

vyra::VyraColor temperatureTint(std::int64_t celsius, std::int64_t warningCelsius, std::int64_t criticalCelsius) {
    if (celsius >= criticalCelsius) return {0.96, 0.26, 0.29, 1};
    if (celsius >= warningCelsius) return {0.98, 0.73, 0.20, 1};
    return SmartVisualStyle::accent();
}

}  // namespace drevon::app
