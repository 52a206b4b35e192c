/*
 * Measures one line of text for the layout and paints it within the width it is given. A new text
 * drops the cached width and asks for both a new layout and a repaint, whereas colour and elide
 * mode affect painting alone.
 */
#include "DrevonApp/Views/SmartLineLabel.hpp"

#include <QPainter>

#include "VyraKit/Design/VyraLineMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace drevon::app {

SmartLineLabel::SmartLineLabel(QFont font, QColor color, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), color_(color) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SmartLineLabel::setText(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    // The cached width belongs to the old text; if it stayed, both size hints would go on
    // reporting it.
    textWidth_.reset();
    updateGeometry();
    update();
}

void SmartLineLabel::setColor(QColor color) {
    color_ = color;
    update();
}

void SmartLineLabel::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

double SmartLineLabel::textWidth() const {
    if (!textWidth_) textWidth_ = QFontMetricsF(font_).horizontalAdvance(text_);
    return *textWidth_;
}

QSize SmartLineLabel::sizeHint() const {
    const double height = vyra::vyraLineMetrics(font_).height();
    // Rounded up, since a width even a fraction too small would elide the text: 80.2 gives 81.
    return {static_cast<int>(std::ceil(textWidth())), static_cast<int>(std::ceil(height))};
}

QSize SmartLineLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font_);
    // A text narrower than the sample has its full width as its minimum, so only longer ones may
    // be shortened.
    const double shortest = std::min(textWidth(), metrics.horizontalAdvance("MMMM…"));
    return {static_cast<int>(std::ceil(shortest)), sizeHint().height()};
}

void SmartLineLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(color_);
    const double baseline = vyra::vyraLineMetrics(font_).centredBaseline(height());
    painter.drawText(QPointF(0, baseline), QFontMetricsF(font_).elidedText(text_, elideMode_, width()));
}

}  // namespace drevon::app
