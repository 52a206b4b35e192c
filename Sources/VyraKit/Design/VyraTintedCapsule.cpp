/*
 * Measures and paints a capsule whose content runs dot, symbol, text from the left, leaving out
 * the parts the look or the text does not provide. The look is a plain record fixed at
 * construction, and its builders differ only in what they leave empty or zero. The size hints and
 * the painting both rest on leadingWidth, so a change to the order or the gaps must be made there
 * and in paintEvent together.
 */
#include "VyraKit/Design/VyraTintedCapsule.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace vyra {
namespace {

constexpr double kDotSide = 6;
constexpr double kPressedOpacity = 0.7;

// A symbol set in a font of `points` stands as tall as that font's line.
double symbolSide(double points) { return QFontMetricsF(vyraSystemFont(points, QFont::Normal)).height() * 0.95; }

}  // namespace

// With no padding and no text, the button is just as large as its symbol.
VyraTintedCapsuleLook VyraTintedCapsuleLook::symbolOnly(std::string symbol, double points, QColor color) {
    return labelled(std::move(symbol), points, QFont(), color, Qt::transparent, 0, 0, 0);
}

// The empty symbol makes measuring and painting skip it, so its size of zero is never used.
VyraTintedCapsuleLook VyraTintedCapsuleLook::textBadge(QFont font, QColor foreground, QColor fill,
                                                       double horizontalPadding, double verticalPadding) {
    return labelled({}, 0, std::move(font), foreground, fill, horizontalPadding, verticalPadding, 0);
}

VyraTintedCapsuleLook VyraTintedCapsuleLook::labelled(std::string symbol, double symbolPoints, QFont font,
                                                      QColor foreground, QColor fill, double horizontalPadding,
                                                      double verticalPadding, double spacing) {
    VyraTintedCapsuleLook look;
    look.symbol = std::move(symbol);
    look.symbolPoints = symbolPoints;
    look.font = std::move(font);
    look.foreground = foreground;
    look.fill = fill;
    look.horizontalPadding = horizontalPadding;
    look.verticalPadding = verticalPadding;
    look.spacing = spacing;
    return look;
}

VyraTintedCapsule::VyraTintedCapsule(const QString& text, VyraTintedCapsuleLook look, QWidget* parent)
    : QAbstractButton(parent), look_(std::move(look)) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

// Counts one gap between neighbouring parts, the text being one of them. With a dot of 6, a symbol
// of 14 and a spacing of 4, the result is 28 before a text (two gaps) and 24 without one (one
// gap).
double VyraTintedCapsule::leadingWidth() const {
    double width = 0;
    int parts = text().isEmpty() ? 0 : 1;
    if (look_.dot) {
        width += kDotSide;
        ++parts;
    }
    if (!look_.symbol.empty()) {
        width += symbolSide(look_.symbolPoints);
        ++parts;
    }
    // With no part at all the count less one would be -1 and give a negative width.
    return width + std::max(0, parts - 1) * look_.spacing;
}

QSize VyraTintedCapsule::sizeHint() const {
    const QFontMetricsF metrics(look_.font);
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    // An empty text adds no line height, so a capsule with only a symbol is no taller than the
    // symbol and its padding.
    double height = text().isEmpty() ? 0 : metrics.height();
    if (!look_.symbol.empty()) height = std::max(height, symbolSide(look_.symbolPoints));
    return {static_cast<int>(std::ceil(leadingWidth() + textWidth + 2 * look_.horizontalPadding)),
            static_cast<int>(std::ceil(height + 2 * look_.verticalPadding))};
}

// Squeezed, the text gives way down to a few letters.
QSize VyraTintedCapsule::minimumSizeHint() const {
    const QFontMetricsF metrics(look_.font);
    // A text already shorter than this sample keeps its own width, and an empty one asks for none.
    const double shortest = std::min(metrics.horizontalAdvance(text()), metrics.horizontalAdvance("MMMM…"));
    return {static_cast<int>(std::ceil(leadingWidth() + shortest + 2 * look_.horizontalPadding)), sizeHint().height()};
}

void VyraTintedCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so fill, edge and content all fade together.
    if (isDown()) painter.setOpacity(kPressedOpacity);
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.fill);
    painter.drawRoundedRect(bounds, radius, radius);
    if (look_.edge) {
        painter.setPen(QPen(*look_.edge, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-point pen straddles its path, so half a point inwards keeps the whole line inside
        // the widget. The radius shrinks by the same half to stay parallel to the edge.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }

    const QFontMetricsF metrics(look_.font);
    // Held at zero when the padding and the leading parts alone are wider than the capsule.
    const double room = std::max(0.0, bounds.width() - 2 * look_.horizontalPadding - leadingWidth());
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
    const double contentWidth = leadingWidth() + (shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown));
    // Centres the content but never starts it inside the padding: in a width of 100 with a padding
    // of 10, content of 60 starts at 20, and content of 90 starts at 10 instead of 5.
    double x = std::max(look_.horizontalPadding, (bounds.width() - contentWidth) / 2);
    const double middle = bounds.center().y();
    if (look_.dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*look_.dot);
        painter.drawEllipse(QRectF(x, middle - kDotSide / 2, kDotSide, kDotSide));
        x += kDotSide + look_.spacing;
    }
    if (!look_.symbol.empty()) {
        const double side = symbolSide(look_.symbolPoints);
        vyraPaintSymbol(painter, look_.symbol, QRectF(x, middle - side / 2, side, side), look_.foreground);
        x += side + look_.spacing;
    }
    if (shown.isEmpty()) return;
    painter.setFont(look_.font);
    painter.setPen(look_.foreground);
    // The text is already elided to its room, so the box may run on to the capsule's edge without
    // the text filling it.
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace vyra
