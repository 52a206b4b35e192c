#include "DrevonApp/Views/SmartPlate.hpp"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace drevon::app {

namespace {

constexpr int rowsPerBand = 24;

}  // namespace

SmartPlate::SmartPlate(std::optional<double> cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {}

void SmartPlate::setColors(QColor fill, QColor border, double borderWidth) {
    fill_ = fill;
    border_ = border;
    borderWidth_ = borderWidth;
    update();
}

void SmartPlate::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = cornerRadius_.value_or(bounds.height() / 2);
    const double inset = borderWidth_ / 2;
    const double innerRadius = std::max(0.0, radius - inset);
    // Stroking costs as much as filling: an invisible border is not drawn.
    const bool bordered = borderWidth_ > 0 && border_.alpha() > 0;
    // In bands of rows: Qt hands an antialiased fill of more rows to its thread pool piece by piece, and waking
    // its threads costs more than the few thousand pixels of a plate.
    const QRect dirty = event->rect();
    for (int top = dirty.top(); top <= dirty.bottom(); top += rowsPerBand) {
        painter.setClipRect(QRect(dirty.left(), top, dirty.width(), std::min(rowsPerBand, dirty.bottom() + 1 - top)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(bounds, radius, radius);
        if (!bordered) continue;
        painter.setPen(QPen(border_, borderWidth_));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), innerRadius, innerRadius);
    }
}

}  // namespace drevon::app
