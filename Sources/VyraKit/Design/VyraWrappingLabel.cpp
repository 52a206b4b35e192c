/*
 * Caches the base label's height for each width, as long as text, font and margins stay the same.
 */
#include "VyraKit/Design/VyraWrappingLabel.hpp"

#include <QEvent>

#include "VyraKit/Design/VyraLineMetrics.hpp"

namespace vyra {

namespace {

// Enough for the widths a layout tries while the window is resized; then the heights start afresh.
constexpr qsizetype rememberedWidths = 64;

}  // namespace

VyraWrappingLabel::VyraWrappingLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    vyraKeepAccentRoom(*this);
}

void VyraWrappingLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) vyraKeepAccentRoom(*this);
    QLabel::changeEvent(event);
}

int VyraWrappingLabel::heightForWidth(int width) const {
    // Comparing at query time spares each setter from having to clear the cache. Once 64 widths
    // are held, the next query clears them all, even for a width already known.
    if (text() != measuredText_ || font() != measuredFont_ || contentsMargins() != measuredMargins_ ||
        heightsByWidth_.size() >= rememberedWidths) {
        measuredText_ = text();
        measuredFont_ = font();
        measuredMargins_ = contentsMargins();
        heightsByWidth_.clear();
    }
    if (const auto known = heightsByWidth_.constFind(width); known != heightsByWidth_.cend()) return *known;
    const int height = QLabel::heightForWidth(width);
    heightsByWidth_.insert(width, height);
    return height;
}

}  // namespace vyra
