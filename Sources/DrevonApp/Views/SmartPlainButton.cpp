/*
 * Sizes and paints a button made of a square symbol as tall as the font's line, with any text 4
 * points to its right. sizeHint and paintEvent both build on symbolSide and the same spacing, so a
 * change to one must be made in the other.
 */
#include "DrevonApp/Views/SmartPlainButton.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

namespace {

constexpr double spacing = 4;

}  // namespace

SmartPlainButton::SmartPlainButton(std::string symbol, QFont font, QColor tint, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), font_(std::move(font)), tint_(tint) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double SmartPlainButton::symbolSide() const { return std::ceil(QFontMetricsF(font_).height()); }

QSize SmartPlainButton::sizeHint() const {
    const QFontMetricsF metrics(font_);
    double width = symbolSide();
    if (!text().isEmpty()) width += spacing + metrics.horizontalAdvance(text());
    // The added 2 is the one-pixel margin that paintEvent takes off each edge. With a side of 16
    // and a text 40.5 wide, 60.5 is rounded up to 61 and the hint is 63 by 18.
    return {static_cast<int>(std::ceil(width)) + 2, static_cast<int>(symbolSide()) + 2};
}

void SmartPlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto tint = tint_;
    // Scales the tint's own alpha, so a tint at 0.8 drops to 0.44 while pressed.
    if (isDown()) tint.setAlphaF(tint.alphaF() * 0.55);
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double side = symbolSide();
    vyra::vyraPaintSymbol(painter, symbol_, QRectF(bounds.left(), bounds.center().y() - side / 2, side, side), tint);
    if (text().isEmpty()) return;
    painter.setFont(font_);
    painter.setPen(tint);
    painter.drawText(bounds.adjusted(side + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace drevon::app
