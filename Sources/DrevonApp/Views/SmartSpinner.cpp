/*
 * Draws a ring of eight spokes and moves the brightest on by one every 100 ms, so a full turn
 * takes 0.8 s. The timer runs only between a show and a hide event; timerEvent advances step_ and
 * asks for a repaint, and paintEvent works out the fading from step_ alone.
 */
#include "DrevonApp/Views/SmartSpinner.hpp"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace drevon::app {

namespace {
constexpr int spokeCount = 8;
constexpr int stepMilliseconds = 100;
}  // namespace

SmartSpinner::SmartSpinner(double side, QColor tint, QWidget* parent) : QWidget(parent), tint_(tint) {
    const int pixels = static_cast<int>(std::ceil(side));
    setFixedSize(pixels, pixels);
}

void SmartSpinner::showEvent(QShowEvent*) {
    // An id of 0 means no timer; without the test a repeated show event would start a second one
    // and lose the first id.
    if (timer_ == 0) timer_ = startTimer(stepMilliseconds);
}

void SmartSpinner::hideEvent(QHideEvent*) {
    if (timer_ != 0) killTimer(timer_);
    timer_ = 0;
}

void SmartSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return QWidget::timerEvent(event);
    step_ = (step_ + 1) % spokeCount;
    update();
}

void SmartSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // At step 1, spoke 3 has age (1 − 3 + 8) % 8 = 6; adding the count keeps the remainder from
    // going negative.
    for (int spoke = 0; spoke < spokeCount; ++spoke) {
        // The newest spoke is the most opaque; the others fade behind it.
        const int age = (step_ - spoke + spokeCount) % spokeCount;
        QColor color = tint_;
        // The factor drops by 0.1 for each step of age, from 1.0 for the newest spoke to 0.3 for
        // the oldest, on top of the tint's own alpha.
        color.setAlphaF(tint_.alphaF() * (1.0 - age * 0.8 / spokeCount));
        painter.setPen(QPen(color, side * 0.11, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * spoke / spokeCount);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.restore();
    }
}

}  // namespace drevon::app
