/*
 * Measures and paints one line made of a symbol, a fixed gap and a text. The size hints and the
 * painting take the symbol's side from the same font and use the same gap, so at the hinted width
 * the text is shown whole. At less, painting elides it to the room that is left.
 */
#include "VyraKit/Design/VyraSymbolLabel.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "VyraKit/Design/VyraLineMetrics.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace vyra {

namespace {

constexpr double kSpacing = 6;

}  // namespace

VyraSymbolLabel::VyraSymbolLabel(std::string symbol, QString text, QFont font, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), text_(std::move(text)), font_(std::move(font)), color_(color) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VyraSymbolLabel::setText(QString text) {
    text_ = std::move(text);
    // The hints depend on the text, so the layout must ask for them again; a repaint alone would
    // keep the old width.
    updateGeometry();
    update();
}

double VyraSymbolLabel::symbolSize() const { return QFontMetricsF(font_).height() * 0.95; }

QSize VyraSymbolLabel::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(symbolSize() + kSpacing + metrics.horizontalAdvance(text_))),
            static_cast<int>(std::ceil(vyraLineMetrics(font_).height()))};
}

QSize VyraSymbolLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font_);
    // A text narrower than six capitals and an ellipsis keeps its full width as the minimum.
    const double shortest = std::min(metrics.horizontalAdvance(text_), metrics.horizontalAdvance("MMMMMM…"));
    return {static_cast<int>(std::ceil(symbolSize() + kSpacing + shortest)), sizeHint().height()};
}

void VyraSymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = symbolSize();
    // The symbol leads: on the left, or on the right in a right-to-left layout.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const QRectF box(mirrored ? width() - size : 0, (height() - size) / 2, size, size);
    vyraPaintSymbol(painter, symbol_, box, color_);
    painter.setFont(font_);
    painter.setPen(color_);
    const QFontMetricsF metrics(font_);
    const double room = width() - size - kSpacing;
    const auto shown = metrics.elidedText(text_, Qt::ElideRight, room);
    // Mirrored, the text ends at the gap before the symbol: in a width of 100 with a symbol of 19
    // the room is 75, so a 40-point text starts at 35.
    const double x = mirrored ? room - metrics.horizontalAdvance(shown) : size + kSpacing;
    painter.drawText(QPointF(x, vyraLineMetrics(font_).centredBaseline(height())), shown);
}

}  // namespace vyra
