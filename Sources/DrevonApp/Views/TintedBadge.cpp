/*
 * Measures and paints a capsule badge with free functions, so that other views can draw one
 * without creating a widget; TintedBadge is a thin widget over the same two functions. Measuring
 * and painting share the symbol and padding arithmetic, which is what makes a badge of the
 * measured size hold its whole text. When the box is narrower, the text is elided while the symbol
 * keeps its size.
 */
#include "DrevonApp/Views/TintedBadge.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

namespace {

constexpr double symbolSpacing = 4;

// The symbol's side and the room it takes before the text; none without a symbol.
double symbolSide(const TintedBadgeLook& look) { return QFontMetricsF(look.font).ascent(); }

// Rounded up to whole pixels before the gap is added: an ascent of 11.2 gives 12 + 4 = 16.
int symbolRoom(const TintedBadgeLook& look) {
    return look.symbol.empty() ? 0 : static_cast<int>(std::ceil(symbolSide(look))) + static_cast<int>(symbolSpacing);
}

QSize badgeAround(double textWidth, const TintedBadgeLook& look) {
    return {static_cast<int>(std::ceil(textWidth)) + symbolRoom(look) + 2 * look.horizontalPadding,
            static_cast<int>(std::ceil(QFontMetricsF(look.font).height())) + 2 * look.verticalPadding};
}

}  // namespace

QSize tintedBadgeSize(const QString& text, const TintedBadgeLook& look) {
    return badgeAround(QFontMetricsF(look.font).horizontalAdvance(text), look);
}

void paintTintedBadge(QPainter& painter, const QRectF& box, const QString& text, const TintedBadgeLook& look) {
    // Saved here and restored at the end, so the caller's pen, brush, font and render hints
    // survive when it draws its own texts with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(studioColor(look.tint, look.fillOpacity));
    // A corner radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor ink = studioColor(look.tint);
    QRectF room = box.adjusted(look.horizontalPadding, look.verticalPadding, -look.horizontalPadding,
                               -look.verticalPadding);
    if (!look.symbol.empty()) {
        const double side = symbolSide(look);
        vyra::vyraPaintSymbol(painter, look.symbol, QRectF(room.left(), room.center().y() - side / 2, side, side), ink);
        // Moves on by the same room that badgeAround() added, so in a box of the measured size the
        // text has its full width left and is not elided.
        room.setLeft(room.left() + symbolRoom(look));
    }
    painter.setFont(look.font);
    painter.setPen(ink);
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(look.font).elidedText(text, Qt::ElideRight, room.width()));
    painter.restore();
}

TintedBadge::TintedBadge(QString text, TintedBadgeLook look, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), look_(std::move(look)) {
    // A long outside text (a user's label) is shortened rather than widening its row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize TintedBadge::sizeHint() const { return tintedBadgeSize(text_, look_); }

// The text may shrink to the width of "MMMM…" but no further. A text already shorter than that
// keeps its own width, so the minimum does not exceed sizeHint().
QSize TintedBadge::minimumSizeHint() const {
    const QFontMetricsF metrics(look_.font);
    return badgeAround(std::min(metrics.horizontalAdvance(text_), metrics.horizontalAdvance("MMMM…")), look_);
}

void TintedBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintTintedBadge(painter, QRectF(rect()), text_, look_);
}

}  // namespace drevon::app
