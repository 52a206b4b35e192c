/*
 * Turns button clicks into proposed values and leaves the decision to its owner. A click goes
 * through step to the callback, and the stepper's own value changes only when the owner calls
 * setState, which also supplies the bounds and enables the buttons.
 */
#include "DrevonApp/Views/SurfaceRangeStepper.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace drevon::app {

namespace {

vyra::VyraButton* stepButton(const QString& sign) {
    auto* button = new vyra::VyraButton(sign, vyra::VyraGlassButtonStyle{});
    button->setLabelFont(studioFont(StudioTextStyle::caption, QFont::Bold));
    // Holding a button down repeats its click, so the value can run through several steps.
    button->setAutoRepeat(true);
    return button;
}

}  // namespace

SurfaceRangeStepper::SurfaceRangeStepper(std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent),
      onChange_(std::move(onChange)),
      label_(surfaceLabel(studioFont(StudioTextStyle::caption), vyra::VyraColor::white(1))),
      decrement_(stepButton("−")),
      increment_(stepButton("+")) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(label_);
    row->addWidget(decrement_);
    row->addWidget(increment_);
    connect(decrement_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(increment_, &QAbstractButton::clicked, this, [this] { step(1); });
}

void SurfaceRangeStepper::setState(const std::string& label, double value, SurfaceStepperBounds bounds) {
    setSurfaceLabel(label_, label, vyra::VyraColor::white(1));
    value_ = value;
    bounds_ = bounds;
    // A button is enabled only while there is room in its direction; at a bound only the opposite
    // one works.
    decrement_->setEnabled(value_ > bounds_.minimum);
    increment_->setEnabled(value_ < bounds_.maximum);
}

void SurfaceRangeStepper::step(double direction) {
    // A step that would overshoot lands exactly on the bound. The minimum must not exceed the
    // maximum, as std::clamp requires.
    const double next = std::clamp(value_ + direction * surfaceRangeStep, bounds_.minimum, bounds_.maximum);
    // The callback is skipped when clamping leaves the value where it was. The stored value is not
    // changed here, so an owner that accepts the new one has to answer with setState, or the next
    // click starts from the old value.
    if (next != value_) onChange_(next);
}

}  // namespace drevon::app
