/*
 * Paints a checkable button as a 26 by 15 track with its text 6 points to the right.
 * QAbstractButton supplies the clicking, the toggling and the checked state; the code here adds
 * the size and the drawing, both taken from the same constants so that they stay in step.
 */
#include "DrevonApp/Views/SmartSwitch.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"

namespace drevon::app {

namespace {

constexpr double trackWidth = 26;
constexpr double trackHeight = 15;
constexpr double knobInset = 2;
constexpr double labelGap = 6;

}  // namespace

SmartSwitch::SmartSwitch(const QString& label, QFont font, QColor labelColor, QWidget* parent)
    : QAbstractButton(parent), font_(std::move(font)), labelColor_(labelColor) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The layout neither stretches nor squeezes the switch, so sizeHint decides its size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SmartSwitch::sizeHint() const {
    const QFontMetricsF metrics(font_);
    const double width = trackWidth + labelGap + metrics.horizontalAdvance(text());
    // Rounded up so that a fractional text width is not clipped; the height is that of the track
    // or of the font, whichever is greater.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(trackHeight, metrics.height())))};
}

void SmartSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - trackHeight) / 2, trackWidth, trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? studioColor(SmartVisualStyle::accent()) : QColor(255, 255, 255, 46));
    painter.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
    const double knob = trackHeight - 2 * knobInset;
    // The knob is 15 − 2 × 2 = 11 wide, so its left edge is at 26 − 2 − 11 = 13 when on and at 2
    // when off.
    const double knobX = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + knobInset, knob, knob));
    painter.setFont(font_);
    painter.setPen(labelColor_);
    painter.drawText(QRectF(track.right() + labelGap, 0, width() - track.right() - labelGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace drevon::app
