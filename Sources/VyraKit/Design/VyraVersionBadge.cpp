/*
 * Draws a version text in a capsule that is exactly as large as the text needs. `sizeHint` and
 * `paintEvent` share the font and the text, so a change to one of them has to reach both.
 */
#include "VyraKit/Design/VyraVersionBadge.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

namespace {

constexpr double kHorizontalPadding = 7;
constexpr double kVerticalPadding = 2.5;

QFont badgeFont() { return vyraMonospacedFont(10, QFont::DemiBold); }

}  // namespace

VyraVersionBadge::VyraVersionBadge(VyraAppVersion version, bool showBuild, QWidget* parent)
    : QWidget(parent), version_(std::move(version)), showBuild_(showBuild) {
    // Layouts neither stretch nor squeeze the badge, so its size hint is also its size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString VyraVersionBadge::text() const {
    return QString::fromStdString(showBuild_ ? version_.detailedDisplay() : version_.tag());
}

QSize VyraVersionBadge::sizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    // Rounded up so the text is not cut: a text 60.2 wide plus 14 of padding gives 75.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * kVerticalPadding))};
}

void VyraVersionBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 1 wide and centred on its path; without the half-pixel inset its outer half
    // would fall outside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(toQColor(VyraGlassTokens::borderSubtle()), 1));
    painter.setBrush(toQColor(VyraGlassTokens::surface2()));
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setFont(badgeFont());
    painter.setPen(toQColor(VyraGlassTokens::textSecondary()));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace vyra
