/*
 * Fills an antialiased ellipse over the whole widget, which the constructor fixes to side by side
 * pixels so that it comes out as a circle.
 */
#include "DrevonApp/Views/SmartDot.hpp"

#include <QPainter>

namespace drevon::app {

SmartDot::SmartDot(int side, QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(side, side);
}

void SmartDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace drevon::app
