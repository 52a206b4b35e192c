/*
 * Draws a clickable title row with a chevron, using the button's own checked state as the open
 * state. Size hints and painting share the same font and chevron measures, so the room asked for
 * matches what is drawn. Whoever owns the collapsible content has to follow the button's toggled
 * signal.
 */
#include "DrevonApp/Views/DisclosureHeader.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace drevon::app {

namespace {

constexpr double chevronSide = 8;
constexpr double chevronGap = 6;

}  // namespace

DisclosureHeader::DisclosureHeader(QFont font, QWidget* parent) : QAbstractButton(parent), font_(std::move(font)) {
    // Without this a click would leave isChecked false and emit no toggled signal, so the chevron
    // would stay closed.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DisclosureHeader::setColor(QColor color) {
    color_ = color;
    // The color is used only in painting, so a repaint is enough and the layout is left alone.
    update();
}

QSize DisclosureHeader::sizeHint() const {
    const QFontMetricsF metrics(font_);
    // Rounded up, since losing a fraction of a pixel could make the full title count as too wide
    // and be shortened.
    return {static_cast<int>(std::ceil(chevronSide + chevronGap + metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height() + 4))};
}

// Asks for the chevron and about four wide letters only, so a long title does not stop the window
// from narrowing; paintEvent shortens the text to fit.
QSize DisclosureHeader::minimumSizeHint() const {
    return {static_cast<int>(chevronSide + chevronGap + QFontMetricsF(font_).horizontalAdvance("MMMM…")),
            sizeHint().height()};
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = height() / 2.0;
    const double half = chevronSide / 2;
    QPainterPath chevron;
    // With a height of 20, middle is 10 and half is 4: open runs through (0, 8), (4, 12), (8, 8),
    // closed through (2, 6), (6, 10), (2, 14). Both are centered in the same 8-pixel square, so
    // the title does not shift.
    if (isChecked()) {
        chevron.moveTo(0, middle - half / 2);
        chevron.lineTo(half, middle + half / 2);
        chevron.lineTo(chevronSide, middle - half / 2);
    } else {
        chevron.moveTo(half / 2, middle - half);
        chevron.lineTo(half * 1.5, middle);
        chevron.lineTo(half / 2, middle + half);
    }
    painter.setPen(QPen(color_, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    painter.setFont(font_);
    const QRectF textBox(chevronSide + chevronGap, 0, width() - chevronSide - chevronGap, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font_).elidedText(text(), Qt::ElideRight, textBox.width()));
}

}  // namespace drevon::app
