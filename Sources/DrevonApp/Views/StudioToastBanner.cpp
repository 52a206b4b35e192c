/*
 * Measures, wraps and paints a one-message banner by hand, with a close button as its child
 * widget. The message and its tone are the shared state: they decide the lines, the lines decide
 * the preferred height, and painting wraps the text again for the width the banner really has. A
 * caller sets the message first, then asks for the preferred size, resizes the banner and places
 * it by its plate. The shadow lies in margins inside the widget, so sizes and positions have to be
 * converted between plate and banner.
 */
#include "DrevonApp/Views/StudioToastBanner.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"

namespace drevon::app {

namespace {

constexpr double cornerRadius = 12;
constexpr double horizontalPadding = 14;
constexpr double verticalPadding = 10;
constexpr double spacing = 10;
constexpr int closeSide = 18;
// A soft shadow 14 points wide, 5 points down, drawn in the banner's own margins: a graphics effect would blur it
// again on every repaint of whatever lies under the banner.
constexpr int shadowRadius = 14;
// Has to stay below shadowRadius for the top margin to be positive: the margins come to 14 left, 9
// top, 14 right and 19 bottom.
constexpr int shadowOffset = 5;
constexpr double shadowOpacity = 0.42;
constexpr QMargins shadowMargins(shadowRadius, shadowRadius - shadowOffset, shadowRadius, shadowRadius + shadowOffset);

QFont messageFont() { return vyra::vyraSystemFont(12, QFont::Medium); }

// One line of the message font rounded up to a whole point, so the symbol is as tall as the text
// beside it.
double symbolSide() { return std::ceil(QFontMetricsF(messageFont()).height()); }

// Everything of a banner's width but its message.
double chromeWidth() { return 2 * horizontalPadding + symbolSide() + closeSide + 2 * spacing; }

// The room the message has in a banner of `bannerWidth`.
double messageWidth(double bannerWidth) { return std::max(1.0, bannerWidth - chromeWidth()); }

// The confirmation leaves the switch and takes the return below it, which also gives the function
// a value on every path.
std::pair<std::string_view, vyra::VyraColor> toneSymbol(ToastTone tone) {
    switch (tone) {
        case ToastTone::error: return {"exclamationmark.triangle.fill", vyra::VyraGlassTokens::warning()};
        case ToastTone::notice: return {"info.circle.fill", vyra::VyraGlassTokens::textSecondary()};
        case ToastTone::pending: return {"hourglass", vyra::VyraGlassTokens::textSecondary()};
        case ToastTone::confirmation: break;
    }
    return {"checkmark.circle.fill", SmartVisualStyle::accent()};
}

}  // namespace

// The button is a child and goes with the banner. A click calls onClose without checking it, so it
// must hold a callable; the banner does not hide itself.
StudioToastBanner::StudioToastBanner(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    auto* close =
        new vyra::VyraSymbolButton("xmark", 10, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), this);
    close->setFixedSize(closeSide, closeSide);
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    closeButton_ = close;
}

QRect StudioToastBanner::plate() const { return rect().marginsRemoved(shadowMargins); }

// Repaints but does not resize: a longer message or another tone can need a different height, so
// the caller has to ask for preferredSize again.
void StudioToastBanner::setMessage(const QString& message, ToastTone tone) {
    message_ = message;
    tone_ = tone;
    update();
}

// Lays the text out afresh on each call, so sizing and painting get the same lines for the same
// width, message and tone.
QStringList StudioToastBanner::shownLines(int plateWidth) const {
    const auto font = messageFont();
    const double width = messageWidth(plateWidth);
    QTextLayout layout(message_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, since it decides
        // where the line breaks.
        line.setLineWidth(width);
        // An error is read whole: it carries what went wrong and what to do about it.
        if (tone_ != ToastTone::error && lines.size() == maximumLines - 1) {
            // The last line takes the rest, shortened to fit.
            lines << QFontMetricsF(font).elidedText(message_.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << message_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// With a symbol side and line spacing of 15, the chrome takes 81 points. A message 300 wide gives
// a plate of 382 by 35, and the shadow margins make the banner 410 by 63. availableWidth limits
// the plate alone, so the banner can be 28 points wider than that.
QSize StudioToastBanner::preferredSize(int availableWidth) const {
    const QFontMetricsF metrics(messageFont());
    const double oneLine = chromeWidth() + metrics.horizontalAdvance(message_) + 1;
    const double widest = std::min({oneLine, double(availableWidth), double(maximumBannerWidth)});
    // The floor leaves the message about 40 points and wins over a smaller availableWidth.
    const int width = static_cast<int>(std::ceil(std::max(chromeWidth() + 40, widest)));
    const auto lines = static_cast<double>(std::max<qsizetype>(1, shownLines(width).size()));
    const double height = std::max(symbolSide(), lines * metrics.lineSpacing()) + 2 * verticalPadding;
    return QSize(width, static_cast<int>(std::ceil(height))).grownBy(shadowMargins);
}

QPoint StudioToastBanner::positionFor(QPoint plateTopLeft) {
    return plateTopLeft - QPoint(shadowMargins.left(), shadowMargins.top());
}

void StudioToastBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const auto bounds = plate();
    // QRect::right() is the last pixel inside the plate, hence the 1 added to reach its edge.
    closeButton_->move(static_cast<int>(bounds.right() + 1 - horizontalPadding - closeSide),
                       bounds.top() + (bounds.height() - closeSide) / 2);
}

void StudioToastBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(plate());
    painter.setPen(Qt::NoPen);
    // Layers that grow by a point each and add up to the shadow's opacity under the plate fade out towards its
    // edge.
    const double layerOpacity = 1 - std::pow(1 - shadowOpacity, 1.0 / shadowRadius);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, layerOpacity));
    // All 14 layers overlap under the shifted plate. A spot 9.5 points beyond its straight edge
    // lies under layers 10 to 14 only, which add up to about 0.18 instead of 0.42.
    for (int grown = 1; grown <= shadowRadius; ++grown) {
        painter.drawRoundedRect(bounds.translated(0, shadowOffset).adjusted(-grown, -grown, grown, grown),
                                cornerRadius + grown, cornerRadius + grown);
    }
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.88));
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
    const bool isError = tone_ == ToastTone::error;
    const auto border = isError ? studioColor(vyra::VyraGlassTokens::warning(), 0.45)
                                : vyra::toQColor(vyra::VyraGlassTokens::borderSubtle());
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a point inwards, the one-point pen falls wholly within the plate instead of straddling
    // its edge.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);

    const double side = symbolSide();
    const double left = bounds.left() + horizontalPadding;
    // Binding by reference keeps the returned pair alive to the end of the function.
    const auto& [symbol, tint] = toneSymbol(tone_);
    vyra::vyraPaintSymbol(painter, symbol, QRectF(left, bounds.center().y() - side / 2, side, side), vyra::toQColor(tint));
    const auto font = messageFont();
    const QFontMetricsF metrics(font);
    const auto lines = shownLines(static_cast<int>(bounds.width()));
    // Centres the whole block of lines: three lines start one and a half line spacings above the
    // middle.
    double top = bounds.center().y() - lines.size() * metrics.lineSpacing() / 2;
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (const auto& line : lines) {
        painter.drawText(QRectF(left + side + spacing, top, messageWidth(bounds.width()), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
}

}  // namespace drevon::app
