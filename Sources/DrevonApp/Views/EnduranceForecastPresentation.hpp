#pragma once
// How the endurance what-if card presents a drive's write-endurance forecast, and how its slider's positions map
// onto the daily write volume (10 to 500 GB per day in steps of 5).

#include <string>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

struct EnduranceForecastLook {
    std::string title;
    std::string ratingText;
    std::string dailyLoadText;
    // The month and year the endurance runs out, or "> 20 Years" at the forecast's horizon.
    std::string exhaustionText;
    vyra::VyraColor exhaustionColor;
    std::string yearsLeftText;
};

EnduranceForecastLook enduranceForecastLook(const EnduranceForecast& forecast, vyra::VyraLanguage language);

// Slider positions 0…98.
int whatIfSliderPosition(double dailyWriteGB);
double whatIfDailyWriteGBAt(int sliderPosition);
inline constexpr int whatIfSliderLastPosition = 98;

}  // namespace drevon::app
