#pragma once

#include <QColor>

#include <string>

#include "VyraKit/Design/VyraColor.hpp"

namespace vyra {

// The same colour as an sRGB QColor, components kept at full precision.
QColor toQColor(const VyraColor& color);
// The colour as a style sheet writes it: "rgba(r, g, b, alpha)".
std::string toCssColor(const VyraColor& color);

}  // namespace vyra
