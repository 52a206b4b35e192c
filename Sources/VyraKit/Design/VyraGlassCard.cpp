/*
 * Lays one content widget out inside a margin and paints a rounded plate with a border behind it.
 * The layout reparents the content to the card, so the card deletes it.
 */
#include "VyraKit/Design/VyraGlassCard.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

VyraGlassCard::VyraGlassCard(double padding, double cornerRadius, QWidget* content, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), content_(content) {
    auto* layout = new QVBoxLayout(this);
    const int margin = static_cast<int>(std::lround(padding));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content_);
}

void VyraGlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(VyraGlassTokens::surface1()));
    // The fill uses the full bounds without a pen, so the border painted next lies over its outer
    // edge.
    painter.drawRoundedRect(bounds, cornerRadius_, cornerRadius_);
    painter.setPen(QPen(toQColor(VyraGlassTokens::borderSubtle()), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-wide pen is centred on its path, so the path moves in by 0.5 to keep the whole stroke
    // inside the widget. The radius shrinks with it, 12 to 11.5, so both curves share a centre.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_ - 0.5, cornerRadius_ - 0.5);
}

}  // namespace vyra
