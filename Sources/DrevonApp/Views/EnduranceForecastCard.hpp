#pragma once
// The endurance what-if simulator: the drive's rated and remaining endurance, a slider for the assumed daily
// write volume bound to the view model, and when the remaining endurance runs out at that rate.

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;
class QSlider;

namespace drevon::app {

class RedidIvuzuvViewModel;
class TelemetryCardTitle;

class EnduranceForecastCard : public SmartGlassCard {
public:
    explicit EnduranceForecastCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    // Leaves the slider alone while the user drags it.
    void present(const EnduranceForecast& forecast, vyra::VyraLanguage language);

    QSlider* slider() const { return slider_; }

private:
    TelemetryCardTitle* title_;
    QLabel* rating_;
    QLabel* dailyLoad_;
    QSlider* slider_;
    QLabel* exhaustion_;
    QLabel* yearsLeft_;
};

}  // namespace drevon::app
