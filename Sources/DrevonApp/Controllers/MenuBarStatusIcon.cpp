/*
 * Gathers the status figures from the view model and, separately, paints the tray icon from a
 * finished title. The icon is built in layers: a rounded coloured ground, the emblem as a white
 * silhouette, then a plate along the bottom edge with the title's first figure.
 */
#include "DrevonApp/Controllers/MenuBarStatusIcon.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QImage>
#include <QPixmap>

#include <algorithm>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemRenderer.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraProductPalette.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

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
    // Without both a running scan and a summary, the progress field keeps its default.
    if (viewModel.isSurfaceScanning() && viewModel.surfaceSummary()) {
        state.scanProgressFraction = viewModel.surfaceSummary()->progressFraction();
    }
    state.criticalAlertCount = viewModel.totalCriticalAlertCount();
    state.lowestHealthScore = viewModel.lowestHealthScore();
    state.peakTemperatureCelsius = viewModel.peakTemperatureCelsius();
    return state;
}

QIcon menuBarStatusIcon(const std::string& title) {
    // The emblem's shape in white.
    QImage glyph(iconSide, iconSide, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::white);
    {
        QPainter mask(&glyph);
        // DestinationIn keeps the white already painted only where the emblem is opaque, so its
        // shape survives and its colours do not.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        const auto emblem = vyra::VyraEmblemRenderer::renderBitmap(vyra::VyraAppIdentity::drevon, iconSide);
        if (emblem.isNull()) {
            // Otherwise the glyph would stay a solid white square and hide the ground.
            glyph.fill(Qt::transparent);
        } else {
            mask.drawImage(QRect(0, 0, iconSide, iconSide), emblem);
        }
    }
    QImage image(iconSide, iconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(vyra::toQColor(vyra::groundStops(vyra::VyraProductPalette::deepEmerald).topLeft));
    painter.drawRoundedRect(QRectF(0, 0, iconSide, iconSide), iconSide * 0.22, iconSide * 0.22);
    painter.drawImage(0, 0, glyph);
    const auto text = plateText(title);
    if (!text.isEmpty()) {
        // As large as the icon's width allows, and no taller than 40 % of it.
        auto font = vyra::vyraSystemFont(10, QFont::Bold);
        const QFontMetricsF reference(font);
        const double room = iconSide - 6;
        // The 10 point font is only a measure. If the text is 40 wide and 16 high in it, the
        // factors are 58 / 40 = 1.45 and 25.6 / 16 = 1.6; the smaller wins, giving 14.5 points.
        const double scale = std::min(room / reference.horizontalAdvance(text), iconSide * 0.40 / reference.height());
        font.setPointSizeF(font.pointSizeF() * scale);
        const QFontMetricsF fitted(font);
        // Three pixels of padding on each side, but never wider than the icon.
        const double width = std::min(double(iconSide), fitted.horizontalAdvance(text) + 6);
        const QRectF plate((iconSide - width) / 2, iconSide - fitted.height(), width, fitted.height());
        painter.setPen(Qt::NoPen);
        // Compares the untrimmed title, so the leading space matters here although plateText() has
        // removed it from the drawn text.
        painter.setBrush(title == " !" ? QColor::fromRgbF(0.96, 0.26, 0.29) : QColor(0, 0, 0, 225));
        painter.drawRoundedRect(plate, 6, 6);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(plate, Qt::AlignCenter, text);
    }
    // Painting must be finished before the image is converted.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace drevon::app
