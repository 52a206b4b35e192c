/*
 * Turns a fraction into whole pixels of fill. fillWidth serves both the check in showProgress and
 * the painting, so a repaint is asked for when the drawn line would differ.
 */
#include "DrevonApp/Views/SmartProgressLine.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace drevon::app {

SmartProgressLine::SmartProgressLine(int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int SmartProgressLine::fillWidth(double fraction) const {
    return static_cast<int>(std::lround(fraction * width()));
}

void SmartProgressLine::showProgress(double fraction, const QColor& tint) {
    // Not a number counts as nothing done.
    const double held = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    const bool changed = fillWidth(held) != fillWidth(fraction_) || tint != tint_;
    fraction_ = held;
    tint_ = tint;
    if (changed) update();
}

void SmartProgressLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(QColor(255, 255, 255, 26));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const int filled = fillWidth(fraction_);
    // With nothing filled, the track stands alone.
    if (filled <= 0) return;
    painter.setBrush(tint_);
    painter.drawRoundedRect(QRectF(0, 0, filled, height()), radius, radius);
}

}  // namespace drevon::app
