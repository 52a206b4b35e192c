#pragma once
// What the telemetry cards of the health overview share in their presentation: the fixed colours they draw
// states in, byte counts of unsigned counters, and the content of a chip and of a small value cell.

#include <cstdint>
#include <string>
#include <string_view>

#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// A counter above the largest signed 64-bit value is printed as that value.
std::string unsignedByteText(std::uint64_t bytes);

struct TelemetryChip {
    std::string symbol;
    std::string text;

    bool operator==(const TelemetryChip&) const = default;
};

struct TelemetryCell {
    std::string label;
    std::string value;
    vyra::VyraColor tint;

    bool operator==(const TelemetryCell&) const = default;
};

}  // namespace drevon::app
