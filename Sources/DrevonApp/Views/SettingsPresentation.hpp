#pragma once
// The rules of the settings tab: the four stepper rows (their field, labels, range, step and unit), what a step
// does to a stored value, and the status line of the optional smartctl helper.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

enum class SettingsStepperField { tempWarningCelsius, tempCriticalCelsius, healthWarningThreshold, periodicIntervalMinutes };

struct SettingsStepper {
    SettingsStepperField field;
    std::string_view labelEN;
    std::string_view labelTR;
    std::int64_t low;
    std::int64_t high;
    std::int64_t step;
    std::string_view unit;  // written right after the value
    bool secondaryLabel;    // the label in the secondary text colour
};

const SettingsStepper& settingsStepper(SettingsStepperField field);
// In their order on the screen: the three thresholds, then the check interval.
const std::array<SettingsStepperField, 4>& settingsStepperFields();

std::int64_t stepperValue(const SmartMonitorSettings& settings, SettingsStepperField field);
void setStepperValue(SmartMonitorSettings& settings, SettingsStepperField field, std::int64_t value);
// One step up (direction > 0) or down from `value`, kept inside the stepper's range; none when the value is
// already at (or beyond) that end. A stored value outside the range comes back into it with its first step.
std::optional<std::int64_t> steppedValue(const SettingsStepper& stepper, std::int64_t value, int direction);
// The value as stored, with the stepper's unit; the same in every language.
std::string stepperValueText(const SettingsStepper& stepper, std::int64_t value);

std::string smartctlStatusLine(bool isInstalled, const std::optional<std::string>& path, vyra::VyraLanguage language);

}  // namespace drevon::app
