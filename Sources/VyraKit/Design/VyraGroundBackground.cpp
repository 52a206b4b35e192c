/*
 * Fills the whole widget twice on each paint event: a corner-to-corner gradient of the palette's
 * stops, then a translucent white radial gradient over it. The ground follows the widget's size,
 * while the glow keeps its fixed radius.
 */
#include "VyraKit/Design/VyraGroundBackground.hpp"

#include <QPainter>

#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {
namespace {

constexpr double glowStartRadius = 20;
constexpr double glowEndRadius = 520;
constexpr double glowOpacity = 0.09;

}  // namespace

VyraGroundBackground::VyraGroundBackground(VyraProductPalette palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
    // Qt no longer erases the background first, so paintEvent has to fill the entire rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VyraGroundBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    const auto stops = groundStops(palette_);
    QLinearGradient ground(bounds.topLeft(), bounds.bottomRight());
    ground.setColorAt(0, toQColor(stops.topLeft));
    ground.setColorAt(0.5, toQColor(stops.middle));
    ground.setColorAt(1, toQColor(stops.bottomRight));
    painter.fillRect(bounds, ground);

    QRadialGradient glow(bounds.topLeft(), glowEndRadius);
    // 20 / 520 puts this stop near 0.038; with the same opacity at 0, the glow stays even that far
    // and then fades out.
    glow.setColorAt(glowStartRadius / glowEndRadius, QColor::fromRgbF(1, 1, 1, glowOpacity));
    glow.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    glow.setColorAt(0, QColor::fromRgbF(1, 1, 1, glowOpacity));
    painter.fillRect(bounds, glow);
}

}  // namespace vyra
