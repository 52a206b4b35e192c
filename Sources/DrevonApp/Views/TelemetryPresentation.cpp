/*
 * Clamps an unsigned byte count to the signed 64-bit range before formatting it, because a bare
 * cast would turn 2^63 into a negative count.
 */
#include "DrevonApp/Views/TelemetryPresentation.hpp"

#include <algorithm>
#include <limits>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

std::string unsignedByteText(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return vyra::VyraByteFormatter::format(static_cast<std::int64_t>(std::min(bytes, largest)));
}

}  // namespace drevon::app
