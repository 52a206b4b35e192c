#include "DrevonApp/Views/StudioToastBanner.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"

namespace drevon::app {

namespace {

constexpr double cornerRadius = 12;
constexpr int maximumLines = 3;

QFont messageFont() { return vyra::vyraSystemFont(12, QFont::Medium); }

}  // namespace

StudioToastBanner::StudioToastBanner(std::function<void()> onClose, QWidget* parent) : QWidget(parent) {
    const QFontMetricsF metrics(messageFont());
    symbol_ = new SmartSymbolView("checkmark.circle.fill", std::ceil(metrics.height()), Qt::white);
    message_ = new QLabel;
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(messageFont());
    message_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    message_->setMaximumHeight(static_cast<int>(std::ceil(metrics.lineSpacing() * maximumLines)));
    auto* close = new vyra::VyraSymbolButton("xmark", 10, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    close->setFixedSize(18, 18);
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    closeButton_ = close;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(message_, 1, Qt::AlignVCenter);
    row->addWidget(close, 0, Qt::AlignVCenter);
    setMaximumWidth(maximumBannerWidth);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.42));
    shadow->setBlurRadius(28);  // a radius of 14 points, as the effect counts it
    shadow->setOffset(0, 5);
    setGraphicsEffect(shadow);
}

void StudioToastBanner::setMessage(const QString& message, bool isError) {
    isError_ = isError;
    message_->setText(message);
    symbol_->setSymbol(isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill",
                       vyra::toQColor(isError ? vyra::VyraGlassTokens::warning() : SmartVisualStyle::accent()));
    updateGeometry();
    update();
}

QString StudioToastBanner::message() const { return message_->text(); }

QSize StudioToastBanner::preferredSize(int availableWidth) const {
    const auto margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + symbol_->width() + closeButton_->width() +
                       2 * layout()->spacing();
    const int oneLine = chrome + static_cast<int>(std::ceil(QFontMetricsF(messageFont()).horizontalAdvance(message_->text()))) + 1;
    const int width = std::max(chrome + 40, std::min({oneLine, availableWidth, maximumBannerWidth}));
    return {width, layout()->totalHeightForWidth(width)};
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
}

}  // namespace drevon::app
