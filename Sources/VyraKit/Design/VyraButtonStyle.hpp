#pragma once
// The kit's two button styles as plain data: what a button of each style looks like, pressed or not. The white
// primary button leads a view; glass buttons are everything else, brighter while active.

#include <optional>
#include <variant>

#include "VyraKit/Design/VyraColor.hpp"

namespace vyra {

struct VyraPrimaryButtonStyle {
    bool operator==(const VyraPrimaryButtonStyle&) const = default;
};

struct VyraGlassButtonStyle {
    bool isActive = false;

    bool operator==(const VyraGlassButtonStyle&) const = default;
};

using VyraButtonStyle = std::variant<VyraPrimaryButtonStyle, VyraGlassButtonStyle>;

enum class VyraFontWeight { regular, medium, semibold };

struct VyraButtonLook {
    double fontSize = 13;  // points
    VyraFontWeight fontWeight = VyraFontWeight::regular;
    VyraColor foreground;
    double horizontalPadding = 0;
    double verticalPadding = 0;
    double cornerRadius = 0;
    VyraColor fill;
    std::optional<VyraColor> edge;  // a 1-point stroke inside the shape's edge
    double opacity = 1;
    double scale = 1;              // about the centre
    double pressAnimationSeconds = 0;  // ease-out between the pressed and released looks; 0: at once

    bool operator==(const VyraButtonLook&) const = default;
};

VyraButtonLook buttonLook(const VyraButtonStyle& style, bool isPressed);

}  // namespace vyra
