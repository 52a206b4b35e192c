/*
 * Paints the drop hint over the window: a faint accent fill, a dashed outline, and a symbol with
 * the hint text centred inside. The language is the only state. The text is looked up and measured
 * anew at each paint, so a resize or a language change needs nothing more than a repaint.
 */
#include "DrevonApp/Views/StudioDropHighlight.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

constexpr double inset = 10;
constexpr double cornerRadius = 16;
constexpr double lineWidth = 2.5;
constexpr double symbolSide = 38;
constexpr double spacing = 8;

}  // namespace

StudioDropHighlight::StudioDropHighlight(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the widgets beneath, although this one lies over them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StudioDropHighlight::setLanguage(vyra::VyraLanguage language) {
    language_ = language;
    update();
}

QString StudioDropHighlight::hint() const {
    return QString::fromStdString(
        vyra::vyraText("Drop a disk image (.img/.raw/.dmg) or folder to run Read-Only Surface Scan",
                       "Salt-Okunur Yüzey Taraması için bir disk imajı (.img/.raw/.dmg) veya klasör bırakın",
                       std::nullopt, language_));
}

void StudioDropHighlight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto accent = SmartVisualStyle::accent();
    const QRectF frame = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(studioColor(accent, 0.1));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    QPen dashed(studioColor(accent), lineWidth);
    // Dashes of 8 points on and 6 off, counted in line widths.
    dashed.setDashPattern({8 / lineWidth, 6 / lineWidth});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    // A pen draws centred on its path, so the outline moves inwards by half its width, 1.25
    // points. Its outer edge then meets the edge of the fill, and the radius shrinks to 14.75 to
    // keep the corners concentric.
    const double half = lineWidth / 2;
    painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);

    const auto font = vyra::vyraSystemFont(13, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // The text keeps 20 points free on each side of the frame: a widget 600 wide has a frame of
    // 580 and text of at most 540. The 2 extra points keep a hint that fits on one line from
    // wrapping through rounding.
    const double textWidth = std::min(frame.width() - 40, metrics.horizontalAdvance(hint()) + 2);
    // The height of 1000 is only room to measure in; the box that comes back has the height the
    // wrapped text needs.
    const QRectF textBox = metrics.boundingRect(QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap | Qt::AlignHCenter, hint());
    const double height = symbolSide + spacing + textBox.height();
    // Symbol, gap and text are centred as one block: with text 16 high, the block is 62 and starts
    // 31 above the centre.
    const double top = frame.center().y() - height / 2;
    vyra::vyraPaintSymbol(painter, "stethoscope",
                          QRectF(frame.center().x() - symbolSide / 2, top, symbolSide, symbolSide),
                          studioColor(accent));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Width and flags match the measurement above, so the lines break where they were measured.
    painter.drawText(QRectF(frame.center().x() - textWidth / 2, top + symbolSide + spacing, textWidth, textBox.height()),
                     Qt::TextWordWrap | Qt::AlignHCenter, hint());
}

}  // namespace drevon::app
