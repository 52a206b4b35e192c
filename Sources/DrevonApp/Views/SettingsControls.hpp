#pragma once
// The two kinds of rows of the settings tab's thresholds card: a label with a stepper (its value with the unit,
// then minus and plus) and a label with an on/off switch. Both only report what the user asked for; the tab
// writes it into the settings.

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class SettingsStepperRow : public QWidget {
public:
    // `onStep` receives -1 or +1.
    SettingsStepperRow(bool secondaryLabel, std::function<void(int)> onStep, QWidget* parent = nullptr);

    // A side whose step would change nothing is disabled.
    void display(const QString& label, const QString& value, bool canDecrease, bool canIncrease);
    QAbstractButton* decreaseButton() const;
    QAbstractButton* increaseButton() const;
    QString valueText() const;

private:
    QLabel* label_;
    QLabel* value_;
    vyra::VyraButton* decrease_;
    vyra::VyraButton* increase_;
};

// A switch drawn as a track with a knob; the label beside it wraps onto as many lines as it needs.
class SettingsSwitch : public QAbstractButton {
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SettingsSwitchRow : public QWidget {
public:
    // `onToggle` receives the state the user switched to.
    explicit SettingsSwitchRow(std::function<void(bool)> onToggle, QWidget* parent = nullptr);

    // With a reason the switch cannot be used, and the reason shows in one line under the label.
    void display(const QString& label, bool isOn, const QString& disabledReason = {});
    SettingsSwitch* toggle() const { return switch_; }
    QString disabledReason() const;

private:
    QLabel* label_;
    QLabel* reason_;
    SettingsSwitch* switch_;
};

}  // namespace drevon::app
