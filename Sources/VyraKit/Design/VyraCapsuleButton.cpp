/*
 * Sizes and paints a tool button as a symbol with optional text on a capsule. paintEvent does not
 * call the base class, so nothing of the platform style, such as a frame or a menu arrow, is
 * drawn. The size hint and the painting add up the same widths and have to stay in step.
 */
#include "VyraKit/Design/VyraCapsuleButton.hpp"

#include <QPainter>

#include <cmath>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace vyra {
namespace {

constexpr double pressedOpacity = 0.7;
constexpr double disabledOpacity = 0.45;

}  // namespace

VyraCapsuleButton::VyraCapsuleButton(VyraCapsuleLook look, QWidget* parent) : QToolButton(parent), look_(std::move(look)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The symbol is as tall as the font's capital letters and a little more, like a symbol set in the text.
double VyraCapsuleButton::symbolSide() const { return std::ceil(QFontMetricsF(look_.font).height() * 0.95); }

QSize VyraCapsuleButton::sizeHint() const {
    const QFontMetricsF metrics(look_.font);
    double width = symbolSide();
    // The spacing counts only together with text, so a button with the symbol alone has equal
    // padding on both sides.
    if (!text().isEmpty()) width += look_.spacing + metrics.horizontalAdvance(text());
    const double height = std::max(metrics.height(), symbolSide());
    return {static_cast<int>(std::ceil(width + 2 * look_.horizontalPadding)),
            static_cast<int>(std::ceil(height + 2 * look_.verticalPadding))};
}

// The same as the size hint, since the text is not elided when room is short.
QSize VyraCapsuleButton::minimumSizeHint() const { return sizeHint(); }

void VyraCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so capsule, symbol and text dim together; disabled takes
    // precedence over pressed.
    painter.setOpacity(isEnabled() ? (isDown() ? pressedOpacity : 1) : disabledOpacity);
    const QRectF bounds(rect());
    // Half the height makes the ends semicircles.
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(VyraGlassTokens::surface2()));
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setPen(QPen(toQColor(VyraGlassTokens::borderSubtle()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const QFontMetricsF metrics(look_.font);
    const double side = symbolSide();
    const double contentWidth =
        side + (text().isEmpty() ? 0 : look_.spacing + metrics.horizontalAdvance(text()));
    // Centres symbol and text as one group: 14 + 4 + 30 = 48 around centre 40 starts at 16, and
    // the text follows at 34.
    double x = bounds.center().x() - contentWidth / 2;
    vyraPaintSymbol(painter, look_.symbol, QRectF(x, bounds.center().y() - side / 2, side, side), look_.foreground);
    if (text().isEmpty()) return;
    x += side + look_.spacing;
    painter.setFont(look_.font);
    painter.setPen(look_.foreground);
    // Reaches to the button's right edge, beyond the padding, so small rounding differences in the
    // text's width do not clip it.
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace vyra
