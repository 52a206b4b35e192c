/*
 * Draws a ring of fading ticks and moves the solid one a step clockwise on a timer. The timer runs
 * between the show and hide events; each timeout advances the leading tick and requests a repaint,
 * which derives all the fading from that one index.
 */
#include "VyraKit/Design/VyraActivitySpinner.hpp"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace vyra {
namespace {

constexpr int kTicks = 8;
// The time for one step, so a full turn of eight takes 720 ms.
constexpr int kTurnMilliseconds = 90;

}  // namespace

VyraActivitySpinner::VyraActivitySpinner(double side, QColor color, QWidget* parent)
    : QWidget(parent), side_(side), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn_.setInterval(kTurnMilliseconds);
    connect(&turn_, &QTimer::timeout, this, [this] {
        leadingTick_ = (leadingTick_ + 1) % kTicks;
        update();
    });
}

QSize VyraActivitySpinner::sizeHint() const {
    // Rounded up so that a fractional side is not clipped.
    const int side = static_cast<int>(std::ceil(side_));
    return {side, side};
}

void VyraActivitySpinner::showEvent(QShowEvent*) { turn_.start(); }

void VyraActivitySpinner::hideEvent(QHideEvent*) { turn_.stop(); }

void VyraActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = side_ / 2;
    const double inner = outer * 0.45;
    for (int tick = 0; tick < kTicks; ++tick) {
        // The leading tick is solid, the ones behind it fade.
        const int behind = (leadingTick_ - tick + kTicks) % kTicks;
        QColor color = color_;
        // Opacity falls from 1 at the leading tick to 0.2 at the seventh behind it, multiplied by
        // the colour's own alpha.
        color.setAlphaF(static_cast<float>(color_.alphaF() * (1.0 - 0.8 * behind / (kTicks - 1))));
        painter.setPen(QPen(color, std::max(1.5, side_ / 8), Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * std::numbers::pi * tick / kTicks;
        // Angle 0 points up and grows clockwise. For a side of 16 a tick runs from 3.6 to 7.2
        // units from the centre, 2 wide.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer * 0.9);
    }
}

}  // namespace vyra
