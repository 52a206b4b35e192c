/*
 * Paints one symbol across the whole of a fixed square; setSymbol swaps symbol and tint together
 * and asks for a repaint, while the size stays as constructed.
 */
#include "DrevonApp/Views/SmartSymbolView.hpp"

#include <QPainter>

#include <cmath>

#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

SmartSymbolView::SmartSymbolView(std::string symbol, double side, QColor tint, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(tint) {
    // Rounded up to whole pixels, so a side of 11.5 gives a square of 12.
    const int pixels = static_cast<int>(std::ceil(side));
    setFixedSize(pixels, pixels);
}

void SmartSymbolView::setSymbol(std::string symbol, QColor tint) {
    symbol_ = std::move(symbol);
    tint_ = tint;
    update();
}

void SmartSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    vyra::vyraPaintSymbol(painter, symbol_, QRectF(rect()), tint_);
}

}  // namespace drevon::app
