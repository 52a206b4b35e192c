#pragma once
// The text styles the studio's views name, as fonts of the kit, and colours of the studio's tables at an opacity.

#include <QColor>
#include <QFont>

#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace drevon::app {

enum class StudioTextStyle { subheadline, caption, caption2 };

// In points of the design.
inline double studioTextPoints(StudioTextStyle style) {
    switch (style) {
        case StudioTextStyle::subheadline: return 11;
        case StudioTextStyle::caption: return 10;
        case StudioTextStyle::caption2: break;
    }
    return 9;
}

inline QFont studioFont(StudioTextStyle style, QFont::Weight weight = QFont::Normal) {
    return vyra::vyraSystemFont(studioTextPoints(style), weight);
}

inline QFont studioMonospacedFont(StudioTextStyle style, QFont::Weight weight = QFont::Normal) {
    return vyra::vyraMonospacedFont(studioTextPoints(style), weight);
}

// The colour with its opacity replaced.
inline QColor studioColor(vyra::VyraColor color, double opacity = 1) {
    color.opacity = opacity;
    return vyra::toQColor(color);
}

}  // namespace drevon::app
