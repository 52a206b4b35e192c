/*
 * Paints one symbol as the whole face of a button, in the tint or a darker shade of it while the
 * button is down.
 */
#include "VyraKit/Design/VyraSymbolButton.hpp"

#include <QPainter>

#include "VyraKit/Design/VyraSymbol.hpp"

namespace vyra {

VyraSymbolButton::VyraSymbolButton(std::string symbol, double size, QColor tint, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), tint_(tint) {
    // The 4 extra points are the 2-point margin that paintEvent takes off each side again: a size
    // of 16 gives a 20-point button around a 16-point symbol.
    setFixedSize(static_cast<int>(size) + 4, static_cast<int>(size) + 4);
    setCursor(Qt::PointingHandCursor);
}

void VyraSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    vyraPaintSymbol(painter, symbol_, QRectF(rect()).adjusted(2, 2, -2, -2), isDown() ? tint_.darker(130) : tint_);
}

}  // namespace vyra
