#pragma once
// The platform's symbol names drawn here: each maps through one table to an icon of the Breeze theme (loaded
// through Qt's SVG engine, whatever the desktop's own theme is) or to a shape of our own, tinted in one colour.
// A name the table or the theme lacks is drawn as a plain ring, so a missing icon never leaves a hole.

#include <QColor>
#include <QRectF>

#include <string_view>
#include <vector>

class QPainter;

namespace vyra {

// Draws the symbol fitted into `box`.
void vyraPaintSymbol(QPainter& painter, std::string_view symbol, const QRectF& box, const QColor& tint);

// Whether the symbol is drawn from the table rather than as the fallback ring.
bool vyraHasSymbol(std::string_view symbol);

// One symbol for each theme icon the symbols are drawn from, and a symbol's icon loaded ahead of its first drawing:
// the theme searched and its picture read, which a first paint would otherwise do for every symbol it shows.
std::vector<std::string_view> vyraThemeSymbols();
void vyraPrepareSymbol(std::string_view symbol);

}  // namespace vyra
