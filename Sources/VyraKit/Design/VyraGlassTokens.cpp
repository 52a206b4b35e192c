/*
 * Hands out the shared colours by reference, so callers can hold on to them without copying. The
 * whites are translucent, so what is seen depends on what lies beneath, and layers add up.
 */
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace vyra::VyraGlassTokens {

// Function-local statics: built on first use, exactly once even when several threads ask at the same time.

const VyraColor& surface1() {
    // Over a grey of 40 this gives 0.06 * 255 + 0.94 * 40, about 53.
    static const VyraColor color = VyraColor::white(0.06);
    return color;
}

const VyraColor& surface2() {
    static const VyraColor color = VyraColor::white(0.10);
    return color;
}

const VyraColor& surface3() {
    static const VyraColor color = VyraColor::white(0.16);
    return color;
}

const VyraColor& borderSubtle() {
    // Painted over surface1, the two whites together cover 1 - 0.94 * 0.86, about 0.19.
    static const VyraColor color = VyraColor::white(0.14);
    return color;
}

const VyraColor& borderStrong() {
    static const VyraColor color = VyraColor::white(0.28);
    return color;
}

const VyraColor& textPrimary() {
    static const VyraColor color = VyraColor::white(0.96);
    return color;
}

const VyraColor& textSecondary() {
    static const VyraColor color = VyraColor::white(0.72);
    return color;
}

const VyraColor& textMuted() {
    static const VyraColor color = VyraColor::white(0.50);
    return color;
}

const VyraColor& success() {
    // The state colours are set by 8-bit channels and, unlike the whites, take no opacity.
    static const VyraColor color = VyraColor::rgb8(62, 230, 168);
    return color;
}

const VyraColor& warning() {
    static const VyraColor color = VyraColor::rgb8(255, 184, 77);
    return color;
}

const VyraColor& danger() {
    static const VyraColor color = VyraColor::rgb8(255, 100, 124);
    return color;
}

}  // namespace vyra::VyraGlassTokens
