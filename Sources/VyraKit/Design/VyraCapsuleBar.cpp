/*
 * Paints a rounded track and a gradient capsule over it, asking the owner's rule for the fill's
 * width at every paint.
 */
#include "VyraKit/Design/VyraCapsuleBar.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vyra {

VyraCapsuleBar::VyraCapsuleBar(VyraCapsuleBarLook look, FillWidth fillWidth, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), fillWidth_(std::move(fillWidth)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double VyraCapsuleBar::filledWidth() const {
    const double width = fillWidth_(static_cast<double>(this->width()));
    // Written as a negation so that NaN also gives 0, as do zero and negative widths. Above, 130
    // on a bar 100 wide becomes 100.
    if (!(width > 0)) return 0;
    return std::min(width, static_cast<double>(this->width()));
}

QSize VyraCapsuleBar::sizeHint() const { return {120, static_cast<int>(std::ceil(look_.height))}; }

QSize VyraCapsuleBar::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(look_.height))}; }

void VyraCapsuleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = look_.height / 2;
    painter.setBrush(look_.track);
    painter.drawRoundedRect(QRectF(0, 0, width(), look_.height), radius, radius);
    const double filled = filledWidth();
    if (filled <= 0) return;
    // Spans the fill, not the track, so the trailing colour is reached at the fill's end however
    // short it is.
    QLinearGradient gradient(0, 0, filled, 0);
    gradient.setColorAt(0, look_.leading);
    gradient.setColorAt(1, look_.trailing);
    painter.setBrush(gradient);
    // A narrow fill gets a smaller horizontal radius: 2 wide and 6 high gives 1 across and 3 down.
    painter.drawRoundedRect(QRectF(0, 0, filled, look_.height), std::min(radius, filled / 2), radius);
}

}  // namespace vyra
