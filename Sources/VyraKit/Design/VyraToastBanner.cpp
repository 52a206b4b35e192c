/*
 * Measures and paints a one-line message beside a symbol on a dark capsule. The message and the
 * error flag are set once at construction; the flag picks both the symbol and its tint. Hints and
 * painting take their sizes from the same font and constants, so at the hinted size the message is
 * not cut.
 */
#include "VyraKit/Design/VyraToastBanner.hpp"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace vyra {
namespace {

constexpr double horizontalPadding = 16;
constexpr double verticalPadding = 10;
constexpr double spacing = 8;
constexpr double calloutSize = 12;

QFont messageFont() { return vyraSystemFont(calloutSize, QFont::Medium); }

// As tall as a line of the message, rounded up to whole points: a line of 14.5 gives a side of 15.
double symbolSide() { return std::ceil(QFontMetricsF(messageFont()).height()); }

}  // namespace

VyraToastBanner::VyraToastBanner(const QString& message, bool isError, QWidget* parent)
    : QWidget(parent), message_(message), isError_(isError) {
    // The banner may be squeezed below its hint but does not grow past it, and its height stays
    // fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.35));
    shadow->setBlurRadius(24);  // a blur radius of 12 points, as the effect counts it
    shadow->setOffset(0, 4);
    // The widget takes ownership of the effect, which is drawn around everything paintEvent
    // paints.
    setGraphicsEffect(shadow);
}

const char* VyraToastBanner::symbol() const {
    return isError_ ? "exclamationmark.triangle.fill" : "checkmark.circle.fill";
}

QSize VyraToastBanner::sizeHint() const {
    const QFontMetricsF metrics(messageFont());
    const double width = symbolSide() + spacing + metrics.horizontalAdvance(message_) + 2 * horizontalPadding;
    // With a line of 14.5 the symbol's 15 decides, and the padding makes the height 35.
    const double height = std::max(symbolSide(), metrics.height()) + 2 * verticalPadding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Narrower than its message, the banner elides it.
QSize VyraToastBanner::minimumSizeHint() const {
    // The second symbol side is the room left for the text: a side of 15 gives 32 + 30 + 8 = 70,
    // of which the text gets 15.
    return {static_cast<int>(2 * horizontalPadding + 2 * symbolSide() + spacing), sizeHint().height()};
}

void VyraToastBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Half the height as radius makes both ends full half circles.
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.84));
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setPen(QPen(toQColor(VyraGlassTokens::borderSubtle()), 1));
    painter.setBrush(Qt::NoBrush);
    // Drawn half a point inwards so that the 1-point line is not cut off by the widget's edge.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const double side = symbolSide();
    // The symbol and the text share this padded box: the symbol stands at its left and is centred
    // in height.
    const QRectF content = bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const auto& tint = isError_ ? VyraGlassTokens::warning() : VyraGlassTokens::success();
    vyraPaintSymbol(painter, symbol(), QRectF(content.left(), content.center().y() - side / 2, side, side),
                    toQColor(tint));
    const QFont font = messageFont();
    // What the symbol and the gap leave. The message is elided to this width before it is drawn,
    // since the flags alone would clip it without an ellipsis.
    const QRectF textBox(content.left() + side + spacing, content.top(), content.width() - side - spacing,
                         content.height());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(message_, Qt::ElideRight, textBox.width()));
}

}  // namespace vyra
