/*
 * Converts the kit's colours for Qt painting and for style sheets.
 */
#include "VyraKit/Design/VyraQtColor.hpp"

#include <fmt/format.h>

namespace vyra {

QColor toQColor(const VyraColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

// Alpha is written on the 0 to 255 scale like the other channels, so opacity 1 becomes 255.
std::string toCssColor(const VyraColor& color) {
    const QColor qt = toQColor(color);
    return fmt::format("rgba({}, {}, {}, {})", qt.red(), qt.green(), qt.blue(), qt.alpha());
}

}  // namespace vyra
