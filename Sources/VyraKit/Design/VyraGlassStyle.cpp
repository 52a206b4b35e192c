#include "VyraKit/Design/VyraGlassStyle.hpp"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

namespace {

constexpr int barThickness = 8;
constexpr int handleMinimumLength = 24;
constexpr double handleRadius = 3;
// Room around the handle: along the bar, and across it.
constexpr int endInset = 2;
constexpr int sideInset = 1;
// The opaque ground of a tooltip: the glass over the studio's darkest ground.
const QColor tooltipFill(30, 36, 44);

QRect groove(const QStyleOptionSlider& bar) {
    return bar.orientation == Qt::Horizontal ? bar.rect.adjusted(endInset, sideInset, -endInset, -sideInset)
                                             : bar.rect.adjusted(sideInset, endInset, -sideInset, -endInset);
}

// The handle's start and length along the groove. A range of thousands of millions (a byte offset) stays
// within 64 bits.
std::pair<int, int> handleSpan(const QStyleOptionSlider& bar, int grooveLength) {
    const auto range = static_cast<qint64>(bar.maximum) - bar.minimum;
    if (range <= 0 || grooveLength <= 0) return {0, std::max(grooveLength, 0)};
    const auto page = std::max<qint64>(bar.pageStep, 0);
    const auto proportional = static_cast<qint64>(grooveLength) * page / (range + page);
    const int length = static_cast<int>(
        std::clamp<qint64>(proportional, std::min(handleMinimumLength, grooveLength), grooveLength));
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      grooveLength - length, bar.upsideDown);
    return {start, length};
}

// A piece of the groove from `from` for `length` points along it.
QRect along(const QStyleOptionSlider& bar, const QRect& track, int from, int length) {
    return bar.orientation == Qt::Horizontal ? QRect(track.left() + from, track.top(), length, track.height())
                                             : QRect(track.left(), track.top() + from, track.width(), length);
}

}  // namespace

VyraGlassStyle::VyraGlassStyle(QStyle* base) : QProxyStyle(base) {}

int VyraGlassStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent: return barThickness;
        case PM_ScrollBarSliderMin: return handleMinimumLength;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect VyraGlassStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                     const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, part, widget);
    const auto track = groove(*bar);
    const int trackLength = bar->orientation == Qt::Horizontal ? track.width() : track.height();
    const auto [start, length] = handleSpan(*bar, trackLength);
    QRect result;
    switch (part) {
        case SC_ScrollBarGroove: result = track; break;
        case SC_ScrollBarSlider: result = along(*bar, track, start, length); break;
        case SC_ScrollBarSubPage: result = along(*bar, track, 0, start); break;
        case SC_ScrollBarAddPage: result = along(*bar, track, start + length, trackLength - start - length); break;
        default: break;  // no arrows
    }
    return visualRect(bar->direction, bar->rect, result);
}

void VyraGlassStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Nothing to scroll: a clear track, as in an area that shows its bar always.
    if (bar->maximum <= bar->minimum) return;
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (State_MouseOver | State_Sunken));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, active ? 110 : 70));
    painter->drawRoundedRect(QRectF(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget)), handleRadius,
                             handleRadius);
    painter->restore();
}

void vyraUseGlassStyle() {
    if (dynamic_cast<VyraGlassStyle*>(QApplication::style())) return;
    // The application owns its style and hands the current one over to the new one, which deletes it.
    auto* base = QApplication::style();
    QApplication::setStyle(new VyraGlassStyle(base));
    // Tooltips and the notes shown at the pointer read as part of the dark glass, not as the platform's pale
    // yellow slips.
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, tooltipFill);
    tip.setColor(QPalette::ToolTipText, toQColor(VyraGlassTokens::textPrimary()).toRgb());
    tip.setColor(QPalette::Window, tooltipFill);
    tip.setColor(QPalette::WindowText, toQColor(VyraGlassTokens::textPrimary()).toRgb());
    QToolTip::setPalette(tip);
}

}  // namespace vyra
