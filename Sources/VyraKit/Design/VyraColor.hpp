#pragma once
// A colour of the kit's design data: sRGB components and an opacity, each from 0 to 1. Plain data, so the
// tokens and palettes need no toolkit; VyraQtColor.hpp turns it into a QColor.

#include <cstdint>

namespace vyra {

struct VyraColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // From 8-bit components: 62 stands for 62/255.
    static VyraColor rgb8(int red, int green, int blue, double opacity = 1);
    // From 0xRRGGBB; bits 24 to 31 are ignored.
    static VyraColor hex(std::uint32_t value, double opacity = 1);
    // The toolkit's white with an opacity applied.
    static VyraColor white(double opacity);

    // The same colour at another opacity.
    VyraColor withOpacity(double opacity) const { return {red, green, blue, opacity}; }

    bool operator==(const VyraColor&) const = default;
};

}  // namespace vyra
