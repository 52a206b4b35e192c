/*
 * Turns a button style and its pressed state into a complete set of drawing values.
 */
#include "VyraKit/Design/VyraButtonStyle.hpp"

#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace vyra {
namespace {

VyraButtonLook primaryLook(bool isPressed) {
    VyraButtonLook look;
    look.fontSize = 13;
    look.fontWeight = VyraFontWeight::semibold;
    look.foreground = VyraColor::rgb8(0, 0, 0, 0.9);
    look.horizontalPadding = 14;
    look.verticalPadding = 7;
    look.cornerRadius = 9;
    // A press changes the fill and the scale but no font or padding, which VyraButton relies on
    // when it measures the released look alone.
    look.fill = VyraColor::white(isPressed ? 0.82 : 0.96);
    look.scale = isPressed ? 0.98 : 1;
    look.pressAnimationSeconds = 0.12;
    return look;
}

VyraButtonLook glassLook(const VyraGlassButtonStyle& style, bool isPressed) {
    VyraButtonLook look;
    look.fontSize = 12.5;
    look.fontWeight = VyraFontWeight::medium;
    look.foreground = VyraGlassTokens::textPrimary();
    look.horizontalPadding = 11;
    look.verticalPadding = 6;
    look.cornerRadius = 8;
    look.fill = style.isActive ? VyraGlassTokens::surface3() : VyraGlassTokens::surface2();
    look.edge = style.isActive ? VyraGlassTokens::borderStrong() : VyraGlassTokens::borderSubtle();
    // Glass answers a press with opacity only, and at once, because pressAnimationSeconds keeps
    // its default of 0.
    look.opacity = isPressed ? 0.78 : 1;
    return look;
}

}  // namespace

VyraButtonLook buttonLook(const VyraButtonStyle& style, bool isPressed) {
    // Whatever is not glass gets the primary look, so a further style in the variant needs its own
    // branch here.
    if (const auto* glass = std::get_if<VyraGlassButtonStyle>(&style)) return glassLook(*glass, isPressed);
    return primaryLook(isPressed);
}

}  // namespace vyra
