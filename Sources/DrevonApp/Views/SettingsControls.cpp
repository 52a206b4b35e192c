/*
 * Builds the stepper and switch rows and paints the switch by hand. State comes in through display
 * and requests go out through the callbacks given to the constructors. A stepper row does not
 * change its own number on a click, so its owner has to call display with the new value; the
 * switch flips itself first and then reports. Labels start empty, so display has to run before a
 * row is useful.
 */
#include "DrevonApp/Views/SettingsControls.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

constexpr int switchWidth = 34;
constexpr int switchHeight = 20;
// A lower bound, not the final width; see stepButton.
constexpr int stepButtonWidth = 26;

vyra::VyraButton* stepButton(const QString& sign) {
    auto* button = new vyra::VyraButton(sign, vyra::VyraGlassButtonStyle{.isActive = false});
    button->setLabelFont(studioFont(StudioTextStyle::subheadline, QFont::Bold));
    // Measured after the font is set, because the size hint depends on it. A hint of 22 gives 26,
    // one of 31 gives 31, so a large font does not cut the sign off.
    button->setFixedWidth(std::max(stepButtonWidth, button->sizeHint().width()));
    return button;
}

}  // namespace

// Each button keeps its own copy of `onStep`. It must hold a function, since calling an empty
// std::function throws.
SettingsStepperRow::SettingsStepperRow(bool secondaryLabel, std::function<void(int)> onStep, QWidget* parent)
    : QWidget(parent),
      label_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::subheadline),
                                 secondaryLabel ? vyra::VyraGlassTokens::textSecondary() : vyra::VyraColor::white(0.9))),
      value_(vyra::vyraTextLabel({}, studioMonospacedFont(StudioTextStyle::subheadline, QFont::DemiBold),
                                 vyra::VyraColor::white(1))),
      decrease_(stepButton("−")),
      increase_(stepButton("+")) {
    label_->setWordWrap(true);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The buttons stay in place while the value changes length.
    value_->setMinimumWidth(QFontMetrics(value_->font()).horizontalAdvance("888 min"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The label alone stretches, which pushes the value and both buttons to the right edge.
    row->addWidget(label_, 1, Qt::AlignVCenter);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    row->addWidget(decrease_, 0, Qt::AlignVCenter);
    row->addWidget(increase_, 0, Qt::AlignVCenter);
    connect(decrease_, &QAbstractButton::clicked, this, [onStep] { onStep(-1); });
    connect(increase_, &QAbstractButton::clicked, this, [onStep] { onStep(+1); });
}

// Knows no range of its own: the caller decides which side still has a step to make.
void SettingsStepperRow::display(const QString& label, const QString& value, bool canDecrease, bool canIncrease) {
    label_->setText(label);
    value_->setText(value);
    decrease_->setEnabled(canDecrease);
    increase_->setEnabled(canIncrease);
}

QAbstractButton* SettingsStepperRow::decreaseButton() const { return decrease_; }

QAbstractButton* SettingsStepperRow::increaseButton() const { return increase_; }

QString SettingsStepperRow::valueText() const { return value_->text(); }

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Makes a click flip the state and emit toggled, so no mouse or key handling is needed here.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const { return {switchWidth, switchHeight}; }

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel is taken off each side so that the one-pixel border falls on whole pixels and
    // is not clipped. At 34 by 20 the track is 33 by 19 with a radius of 9.5.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(QPen(studioColor(vyra::VyraGlassTokens::borderSubtle()), 1));
    // The opacity holds for everything drawn after it, so it dims the knob as well as the track.
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.setBrush(isChecked() ? studioColor(SmartVisualStyle::accent()) : studioColor(vyra::VyraColor::white(1), 0.16));
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // Leaves a gap of 2 at the end where the knob rests. With a 15-wide knob at the normal size, x
    // is 2.5 when off and 33.5 - 2 - 15 = 16.5 when on.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 140));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

SettingsSwitchRow::SettingsSwitchRow(std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent),
      label_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::subheadline), vyra::VyraColor::white(1))),
      reason_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary())),
      switch_(new SettingsSwitch) {
    label_->setWordWrap(true);
    reason_->hide();
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(label_);
    texts->addWidget(reason_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // toggled also fires when code changes the state, not just on a click, which is why display
    // has to silence it. `onToggle` must hold a function.
    connect(switch_, &QAbstractButton::toggled, this, [onToggle](bool isOn) { onToggle(isOn); });
}

void SettingsSwitchRow::display(const QString& label, bool isOn, const QString& disabledReason) {
    label_->setText(label);
    reason_->setText(disabledReason);
    reason_->setVisible(!disabledReason.isEmpty());
    // One string decides both things: an empty reason enables the switch and hides the second
    // line, any other text disables it and shows the line.
    switch_->setEnabled(disabledReason.isEmpty());
    // Showing the stored state is no request of the user's.
    const QSignalBlocker quiet(switch_);
    // Unblocked, this would call `onToggle` whenever the stored state differs from the shown one.
    // The blocker lets signals through again when the function returns.
    switch_->setChecked(isOn);
}

QString SettingsSwitchRow::disabledReason() const { return reason_->text(); }

}  // namespace drevon::app
