#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

QColor toQColor(const VyraColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

}  // namespace vyra
