#include "DrevonApp/Views/SmartPlate.hpp"

#include <QPainter>

#include <algorithm>

namespace drevon::app {

SmartPlate::SmartPlate(std::optional<double> cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {}

void SmartPlate::setColors(QColor fill, QColor border, double borderWidth) {
    fill_ = fill;
    border_ = border;
    borderWidth_ = borderWidth;
    update();
}

void SmartPlate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = cornerRadius_.value_or(bounds.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(bounds, radius, radius);
    // Stroking costs as much as filling: an invisible border is not drawn.
    if (borderWidth_ <= 0 || border_.alpha() == 0) return;
    const double inset = borderWidth_ / 2;
    painter.setPen(QPen(border_, borderWidth_));
    painter.setBrush(Qt::NoBrush);
    const double innerRadius = std::max(0.0, radius - inset);
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), innerRadius, innerRadius);
}

}  // namespace drevon::app
