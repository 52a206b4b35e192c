#include "DrevonApp/Views/TelemetryPresentation.hpp"

#include <algorithm>
#include <limits>

#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace TelemetryColors {

vyra::VyraColor orange() {
    return {1.00, 0.62, 0.04, 1};
}
vyra::VyraColor red() {
    return {1.00, 0.27, 0.23, 1};
}
vyra::VyraColor alertRed() {
    return {0.96, 0.26, 0.29, 1};
}
vyra::VyraColor temperatureAmber() {
    return {0.98, 0.73, 0.20, 1};
}

}  // namespace TelemetryColors

std::string unsignedByteText(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return vyra::VyraByteFormatter::format(static_cast<std::int64_t>(std::min(bytes, largest)));
}

}  // namespace drevon::app
