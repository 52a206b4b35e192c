#pragma once
// A stepper of the surface scan's range: its label beside a minus and a plus button that move the value by one
// step within bounds given afresh at every change.

#include <QWidget>

#include <functional>

#include "DrevonApp/Views/SurfaceControlsPresentation.hpp"

class QLabel;

namespace vyra {
class VyraButton;
}  // namespace vyra

namespace drevon::app {

class SurfaceRangeStepper : public QWidget {
public:
    // Called with the new value when a button moves it.
    explicit SurfaceRangeStepper(std::function<void(double)> onChange, QWidget* parent = nullptr);

    void setState(const std::string& label, double value, SurfaceStepperBounds bounds);

    vyra::VyraButton* decrementButton() const { return decrement_; }
    vyra::VyraButton* incrementButton() const { return increment_; }

private:
    void step(double direction);

    std::function<void(double)> onChange_;
    QLabel* label_;
    vyra::VyraButton* decrement_;
    vyra::VyraButton* increment_;
    double value_ = 0;
    SurfaceStepperBounds bounds_;
};

}  // namespace drevon::app
