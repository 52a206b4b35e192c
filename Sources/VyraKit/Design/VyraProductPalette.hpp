#pragma once
// The nine dark product palettes: a three-stop ground gradient (as colours, and as stored plain numbers) and
// an accent colour. A palette is written to JSON as its raw value, the case name.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Design/VyraColor.hpp"

namespace vyra {

enum class VyraProductPalette {
    deepViolet,
    deepCrimson,
    deepAmber,
    deepEmerald,
    deepCobalt,
    deepIndigo,
    deepAbyss,
    deepCoral,
    deepCyan,
};

std::string_view rawValue(VyraProductPalette palette);
// Exact and case-sensitive: "deepviolet" names no palette.
std::optional<VyraProductPalette> fromRawValue(host::Tag<VyraProductPalette>, std::string_view raw);
const std::array<VyraProductPalette, 9>& allCases(host::Tag<VyraProductPalette>);

struct VyraGroundStops {
    VyraColor topLeft;
    VyraColor middle;
    VyraColor bottomRight;
};

struct VyraRgbStop {
    double r = 0;
    double g = 0;
    double b = 0;

    bool operator==(const VyraRgbStop&) const = default;
};

// Made anew on every call from the 8-bit values.
VyraGroundStops groundStops(VyraProductPalette palette);
// The stored three-decimal stops, top-left, middle, bottom-right: not derived from groundStops, and they differ
// from it in the fourth decimal.
std::array<VyraRgbStop, 3> rgbStops(VyraProductPalette palette);
VyraColor accentColor(VyraProductPalette palette);

}  // namespace vyra
