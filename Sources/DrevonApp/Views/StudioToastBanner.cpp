#include "DrevonApp/Views/StudioToastBanner.hpp"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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

QFont messageFont() { return vyra::vyraSystemFont(12, QFont::Medium); }

double symbolSide() { return std::ceil(QFontMetricsF(messageFont()).height()); }

// Everything of a banner's width but its message.
double chromeWidth() { return 2 * horizontalPadding + symbolSide() + closeSide + 2 * spacing; }

// The room the message has in a banner of `bannerWidth`.
double messageWidth(double bannerWidth) { return std::max(1.0, bannerWidth - chromeWidth()); }

}  // namespace

StudioToastBanner::StudioToastBanner(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    auto* close =
        new vyra::VyraSymbolButton("xmark", 10, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), this);
    close->setFixedSize(closeSide, closeSide);
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    closeButton_ = close;

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.42));
    shadow->setBlurRadius(28);  // a radius of 14 points, as the effect counts it
    shadow->setOffset(0, 5);
    setGraphicsEffect(shadow);
}

void StudioToastBanner::setMessage(const QString& message, bool isError) {
    message_ = message;
    isError_ = isError;
    update();
}

QStringList StudioToastBanner::shownLines(int bannerWidth) const {
    const auto font = messageFont();
    const double width = messageWidth(bannerWidth);
    QTextLayout layout(message_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maximumLines - 1) {
            // The last line takes the rest, shortened to fit.
            lines << QFontMetricsF(font).elidedText(message_.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << message_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize StudioToastBanner::preferredSize(int availableWidth) const {
    const QFontMetricsF metrics(messageFont());
    const double oneLine = chromeWidth() + metrics.horizontalAdvance(message_) + 1;
    const double widest = std::min({oneLine, double(availableWidth), double(maximumBannerWidth)});
    const int width = static_cast<int>(std::ceil(std::max(chromeWidth() + 40, widest)));
    const auto lines = static_cast<double>(std::max<qsizetype>(1, shownLines(width).size()));
    const double height = std::max(symbolSide(), lines * metrics.lineSpacing()) + 2 * verticalPadding;
    return {width, static_cast<int>(std::ceil(height))};
}

void StudioToastBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    closeButton_->move(static_cast<int>(width() - horizontalPadding - closeSide), (height() - closeSide) / 2);
}

void StudioToastBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.88));
    painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
    const auto border = isError_ ? studioColor(vyra::VyraGlassTokens::warning(), 0.45)
                                 : vyra::toQColor(vyra::VyraGlassTokens::borderSubtle());
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);

    const double side = symbolSide();
    const double left = horizontalPadding;
    vyra::vyraPaintSymbol(painter, isError_ ? "exclamationmark.triangle.fill" : "checkmark.circle.fill",
                          QRectF(left, bounds.center().y() - side / 2, side, side),
                          vyra::toQColor(isError_ ? vyra::VyraGlassTokens::warning() : SmartVisualStyle::accent()));
    const auto font = messageFont();
    const QFontMetricsF metrics(font);
    const auto lines = shownLines(width());
    double top = bounds.center().y() - lines.size() * metrics.lineSpacing() / 2;
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (const auto& line : lines) {
        painter.drawText(QRectF(left + side + spacing, top, messageWidth(width()), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
}

}  // namespace drevon::app
