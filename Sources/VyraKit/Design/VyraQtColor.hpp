#pragma once

#include <QColor>

#include "VyraKit/Design/VyraColor.hpp"

namespace vyra {

// The same colour as an sRGB QColor, components kept at full precision.
QColor toQColor(const VyraColor& color);

}  // namespace vyra
