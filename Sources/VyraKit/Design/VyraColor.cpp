/*
 * Builds colours from 8-bit components, a packed number or white, without clamping what it is
 * given.
 */
#include "VyraKit/Design/VyraColor.hpp"

namespace vyra {

VyraColor VyraColor::rgb8(int red, int green, int blue, double opacity) {
    return {red / 255.0, green / 255.0, blue / 255.0, opacity};
}

VyraColor VyraColor::hex(std::uint32_t value, double opacity) {
    // 0x3E8040 gives 62, 128 and 64.
    return rgb8(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF), opacity);
}

VyraColor VyraColor::white(double opacity) { return {1, 1, 1, opacity}; }

}  // namespace vyra
