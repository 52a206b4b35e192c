/*
 * Fixes the bar's height, lets its width expand with the layout and paints it with a horizontal
 * gradient that is the same at both ends.
 */
#include "DrevonApp/Views/SmartShimmerBar.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

#include "VyraKit/Design/VyraQtColor.hpp"

namespace drevon::app {

SmartShimmerBar::SmartShimmerBar(double height, double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
    // Widget heights are whole pixels, so 12.5 becomes 13.
    setFixedHeight(static_cast<int>(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SmartShimmerBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Built from the current bounds on each paint, so the lighter middle stays centred whatever
    // the width.
    QLinearGradient gradient(bounds.topLeft(), bounds.topRight());
    const auto edge = vyra::toQColor(vyra::VyraColor::white(0.06));
    gradient.setColorAt(0, edge);
    gradient.setColorAt(0.5, vyra::toQColor(vyra::VyraColor::white(0.13)));
    gradient.setColorAt(1, edge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(bounds, cornerRadius_, cornerRadius_);
}

}  // namespace drevon::app
