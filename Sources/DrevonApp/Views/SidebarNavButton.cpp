/*
 * Paints a sidebar entry by hand from the SidebarNavEntry it holds. setEntry replaces that state
 * and asks for a new layout and repaint; paintEvent then works from back to front: highlight,
 * outline, symbol, badge and title. The badge is measured before the title, because the title gets
 * only the width the badge leaves. The title font depends on the selection, so measuring and
 * painting both take it from titleFont.
 */
#include "DrevonApp/Views/SidebarNavButton.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <string_view>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

namespace {

constexpr double horizontalPadding = 10;
constexpr double verticalPadding = 8;
constexpr double spacing = 9;
constexpr double symbolFrame = 18;
constexpr double cornerRadius = 9;

QFont badgeFont() { return vyra::vyraMonospacedFont(10, QFont::Bold); }

// Work still running: the font's ellipsis is one cell wide at this size and reads as a dash, so three dots are
// drawn apart instead.
constexpr std::string_view runningBadge = "…";
constexpr double dotDiameter = 2.6;
constexpr double dotGap = 2.4;

double badgeContentWidth(const QString& badge) {
    // Three dots of 2.6 and two gaps of 2.4 come to 12.6. The capsule and the dots both use this
    // width, so they stay centred on each other.
    if (badge.toStdString() == runningBadge) return 3 * dotDiameter + 2 * dotGap;
    return QFontMetricsF(badgeFont()).horizontalAdvance(badge);
}

void paintBadgeContent(QPainter& painter, const QRectF& capsule, const QString& badge, const QColor& color) {
    if (badge.toStdString() != runningBadge) {
        painter.setFont(badgeFont());
        painter.setPen(color);
        painter.drawText(capsule, Qt::AlignCenter, badge);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Starts half the content's width left of the centre: the dots begin at -6.3, -1.3 and 3.7
    // from it, and the last ends at 6.3.
    double left = capsule.center().x() - badgeContentWidth(badge) / 2;
    for (int dot = 0; dot < 3; ++dot, left += dotDiameter + dotGap) {
        painter.drawEllipse(QRectF(left, capsule.center().y() - dotDiameter / 2, dotDiameter, dotDiameter));
    }
}

}  // namespace

SidebarNavButton::SidebarNavButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarNavButton::setEntry(SidebarNavEntry entry) {
    entry_ = std::move(entry);
    // The button's own text holds the title too, and paintEvent reads it from there.
    setText(QString::fromStdString(entry_.title));
    // Requested even when the title is unchanged, since the selection alters the font's weight and
    // the badge alters the painting.
    updateGeometry();
    update();
}

QFont SidebarNavButton::titleFont() const {
    return vyra::vyraSystemFont(13, entry_.isSelected ? QFont::DemiBold : QFont::Medium);
}

QSize SidebarNavButton::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // The taller of title and symbol frame decides: with a 16-point line, the 18 of the frame plus
    // twice 8 gives 34.
    const double height = std::max(metrics.height(), symbolFrame) + 2 * verticalPadding;
    return {static_cast<int>(sidebarWidth - 24), static_cast<int>(std::ceil(height))};
}

// The title can be elided, so the width may shrink to 120, but the height may not.
QSize SidebarNavButton::minimumSizeHint() const { return {120, sizeHint().height()}; }

void SidebarNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const auto& accent = SmartVisualStyle::accent();
    // Selection wins over a press: a selected entry keeps 0.16 while held down, and 0.08 appears
    // only on an unselected one.
    if (entry_.isSelected || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(studioColor(accent, entry_.isSelected ? 0.16 : 0.08));
        painter.drawRoundedRect(bounds, cornerRadius, cornerRadius);
    }
    if (entry_.isSelected) {
        painter.setPen(QPen(studioColor(accent, 0.38), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the one-pixel outline inside the widget, and the radius
        // shrinks by the same half so that it follows the fill's corners.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    }
    const QRectF content = bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const double symbolSide = 15;
    // The symbol of 15 sits in the middle of a frame of 18, leaving 1.5 on either side.
    vyra::vyraPaintSymbol(painter, entry_.symbol,
                          QRectF(content.left() + (symbolFrame - symbolSide) / 2,
                                 content.center().y() - symbolSide / 2, symbolSide, symbolSide),
                          entry_.isSelected ? vyra::toQColor(accent)
                                            : vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    double titleRight = content.right();
    if (entry_.badge) {
        const auto badge = QString::fromStdString(*entry_.badge);
        // The added 12 and 4 are padding: 6 at each end, 2 above and below.
        const QSizeF size(badgeContentWidth(badge) + 12, QFontMetricsF(badgeFont()).height() + 4);
        const QRectF capsule(content.right() - size.width(), content.center().y() - size.height() / 2, size.width(),
                             size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(studioColor(entry_.badgeColor, 0.25));
        painter.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
        paintBadgeContent(painter, capsule, badge, vyra::toQColor(entry_.badgeColor));
        titleRight = capsule.left() - 4;
    }
    const auto font = titleFont();
    // At a width of 200 without a badge, the title starts at 37 and has 153. With the running
    // badge, whose capsule is 24.6 wide, the right edge moves from 190 to 161.4 and 124.4 remain.
    const QRectF titleBox(content.left() + symbolFrame + spacing, content.top(),
                          titleRight - content.left() - symbolFrame - spacing, content.height());
    painter.setFont(font);
    painter.setPen(entry_.isSelected ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.82));
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleBox.width()));
}

}  // namespace drevon::app
