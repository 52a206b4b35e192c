#include "DrevonApp/Controllers/MenuBarStatusIcon.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemRenderer.hpp"
#include "VyraKit/Design/VyraFont.hpp"

namespace drevon::app {

namespace {

constexpr int iconSide = 64;

// The part of the title that fits a tray icon: the first figure ("64%" of "64% · 52°").
QString plateText(const std::string& title) {
    auto text = QString::fromStdString(title).trimmed();
    const auto separator = text.indexOf(QStringLiteral(" · "));
    return separator < 0 ? text : text.left(separator);
}

}  // namespace

MenuBarFleetState menuBarFleetState(const RedidIvuzuvViewModel& viewModel) {
    MenuBarFleetState state;
    if (viewModel.isSurfaceScanning() && viewModel.surfaceSummary()) {
        state.scanProgressFraction = viewModel.surfaceSummary()->progressFraction();
    }
    state.criticalAlertCount = viewModel.totalCriticalAlertCount();
    state.lowestHealthScore = viewModel.lowestHealthScore();
    state.peakTemperatureCelsius = viewModel.peakTemperatureCelsius();
    return state;
}

std::string menuBarTooltip(const std::string& title) { return "Drevon" + title; }

QIcon menuBarStatusIcon(const std::string& title) {
    QPixmap pixmap(iconSide, iconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto emblem = vyra::VyraEmblemRenderer::renderBitmap(vyra::VyraAppIdentity::drevon, iconSide);
    if (!emblem.isNull()) painter.drawImage(QRect(0, 0, iconSide, iconSide), emblem);
    const auto text = plateText(title);
    if (!text.isEmpty()) {
        auto font = vyra::vyraSystemFont(26, QFont::Bold);
        const QFontMetricsF metrics(font);
        // Shrinks a long figure ("100%") to the icon's width.
        const double room = iconSide - 4;
        if (metrics.horizontalAdvance(text) + 8 > room) {
            font.setPointSizeF(font.pointSizeF() * room / (metrics.horizontalAdvance(text) + 8));
        }
        const QFontMetricsF fitted(font);
        const double width = std::min(room, fitted.horizontalAdvance(text) + 8);
        const QRectF plate((iconSide - width) / 2, iconSide - fitted.height() - 2, width, fitted.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 210));
        painter.drawRoundedRect(plate, 6, 6);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(plate, Qt::AlignCenter, text);
    }
    painter.end();
    return QIcon(pixmap);
}

}  // namespace drevon::app
