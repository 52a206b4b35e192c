/*
 * Keeps the table of the four settings steppers and does the arithmetic on their values. For a
 * step, settingsStepper finds the row, stepperValue reads the setting, steppedValue works out the
 * next value or none, and setStepperValue writes it. The range is applied only in steppedValue;
 * the write takes whatever it is given. Only the settings object passed in changes, and nothing is
 * stored on disk here.
 */
#include "DrevonApp/Views/SettingsPresentation.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

// Each field needs an entry, because settingsStepper looks it up without a fallback. Units bring
// their own space where one is wanted: 45 becomes "45 °C", but 95 becomes "95%".
constexpr std::array steppers{
    SettingsStepper{SettingsStepperField::tempWarningCelsius, "Temperature Warning Threshold", "Sıcaklık Uyarı Eşiği",
                    40, 75, 1, " °C", false},
    SettingsStepper{SettingsStepperField::tempCriticalCelsius, "Critical Overheat Threshold",
                    "Kritik Aşırı Isınma Eşiği", 50, 88, 1, " °C", false},
    SettingsStepper{SettingsStepperField::healthWarningThreshold, "Minimum Healthy Score Threshold",
                    "Minimum Sağlık Puanı Eşiği", 40, 95, 5, "%", false},
    SettingsStepper{SettingsStepperField::periodicIntervalMinutes, "Check Interval", "Kontrol Aralığı", 5, 180, 5,
                    " min", true},
};

// Returns a pointer to the member, so reading and writing share one mapping from field to setting.
// The interval is also the result for a value outside the enum.
std::int64_t SmartMonitorSettings::*member(SettingsStepperField field) {
    switch (field) {
        case SettingsStepperField::tempWarningCelsius: return &SmartMonitorSettings::tempWarningCelsius;
        case SettingsStepperField::tempCriticalCelsius: return &SmartMonitorSettings::tempCriticalCelsius;
        case SettingsStepperField::healthWarningThreshold: return &SmartMonitorSettings::healthWarningThreshold;
        case SettingsStepperField::periodicIntervalMinutes: break;
    }
    return &SmartMonitorSettings::periodicIntervalMinutes;
}

}  // namespace

const SettingsStepper& settingsStepper(SettingsStepperField field) {
    // Dereferences the search result unchecked, so `field` has to be in the table. The reference
    // points into static data and stays valid.
    return *std::ranges::find(steppers, field, &SettingsStepper::field);
}

const std::array<SettingsStepperField, 4>& settingsStepperFields() {
    // Static, because the function returns a reference to it.
    static constexpr std::array fields{SettingsStepperField::tempWarningCelsius,
                                       SettingsStepperField::tempCriticalCelsius,
                                       SettingsStepperField::healthWarningThreshold,
                                       SettingsStepperField::periodicIntervalMinutes};
    return fields;
}

std::int64_t stepperValue(const SmartMonitorSettings& settings, SettingsStepperField field) {
    return settings.*member(field);
}

void setStepperValue(SmartMonitorSettings& settings, SettingsStepperField field, std::int64_t value) {
    settings.*member(field) = value;
}

// Only the sign of `direction` counts, and zero steps down. For the interval (5 to 180, step 5),
// 178 up gives 183, clamped to 180, and 180 up gives none. A stored 200 steps down to 195 and is
// clamped to 180.
std::optional<std::int64_t> steppedValue(const SettingsStepper& stepper, std::int64_t value, int direction) {
    if (direction > 0) {
        if (value >= stepper.high) return std::nullopt;
        return std::clamp(value + stepper.step, stepper.low, stepper.high);
    }
    if (value <= stepper.low) return std::nullopt;
    return std::clamp(value - stepper.step, stepper.low, stepper.high);
}

std::string stepperValueText(const SettingsStepper& stepper, std::int64_t value) {
    return fmt::format("{}{}", value, stepper.unit);
}

std::string smartctlStatusLine(bool isInstalled, const std::optional<std::string>& path, vyra::VyraLanguage language) {
    if (!isInstalled) {
        return vyra::vyraText(
            "Not installed (Internal NVMe, Surface Scan, First-Aid & Benchmarks work natively without it).",
            "Kurulu değil (Dahili NVMe, Yüzey Tarama, İlk Yardım ve Hız Testi tamamen yerel çalışır).", std::nullopt,
            language);
    }
    // An installed tool without a known path leaves the place in the sentence blank instead of
    // failing.
    const auto shown = path.value_or("");
    return vyra::vyraText("Detected at " + shown + " — automatic SAT pass-through active.",
                          shown + " konumunda algılandı — otomatik SAT geçişi aktif.", std::nullopt, language);
}

}  // namespace drevon::app
