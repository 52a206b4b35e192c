/*
 * Turns an endurance forecast into the texts and colour of the what-if card, and converts between
 * a daily write volume and a slider position. enduranceForecastLook() builds the whole look from
 * one forecast, with exhaustionText() choosing between a date and the horizon text. The two slider
 * functions share the same lowest volume and step, so the volume read at a position maps back to
 * that position.
 */
#include "DrevonApp/Views/EnduranceForecastPresentation.hpp"

#include <fmt/printf.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioDates.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"

namespace drevon::app {

namespace {

// Twenty years of 365 days. The horizon itself already reads as beyond 20 years, while 7299 days
// still gives a date.
constexpr std::int64_t forecastHorizonDays = 7300;
constexpr std::int64_t shortOutlookDays = 364;
constexpr double lowestDailyGB = 10;
constexpr double dailyStepGB = 5;

std::string exhaustionText(const EnduranceForecast& forecast, vyra::VyraLanguage language) {
    if (forecast.remainingDays >= forecastHorizonDays) return studioText("> 20 Years", "> 20 Yıl", language);
    return studioMonthAndYear(forecast.projectedExhaustionDate, language);
}

}  // namespace

EnduranceForecastLook enduranceForecastLook(const EnduranceForecast& forecast, vyra::VyraLanguage language) {
    // With leap years averaged in, 7300 days come to 19.99 years and are printed as 20.0.
    const double yearsLeft = static_cast<double>(forecast.remainingDays) / 365.25;
    return {
        .title = studioText("SSD Endurance & 'What-If' Lifespan Simulator",
                               "SSD Dayanıklılık ve Ömür Tahmin Simülatörü", language),
        .ratingText = studioText(fmt::sprintf("Est. Rated: %.0f TBW · Remaining: %.0f TBW",
                                                 forecast.estimatedRatedTBW, forecast.remainingTBW),
                                    fmt::sprintf("Tahmini Tasarım: %.0f TBW · Kalan: %.0f TBW",
                                                 forecast.estimatedRatedTBW, forecast.remainingTBW),
                                    language),
        .dailyLoadText = studioText(fmt::sprintf("Daily Write Load: %.0f GB/day (%.1f TB/yr)",
                                                    forecast.assumedDailyWriteGB, forecast.annualizedTBWritten),
                                       fmt::sprintf("Günlük Yazma Yükü: %.0f GB/gün (%.1f TB/yıl)",
                                                    forecast.assumedDailyWriteGB, forecast.annualizedTBWritten),
                                       language),
        .exhaustionText = exhaustionText(forecast, language),
        .exhaustionColor =
            forecast.remainingDays > shortOutlookDays ? SmartVisualStyle::accent() : StudioColors::orange(),
        .yearsLeftText = studioText(fmt::sprintf("%.1f yrs left", yearsLeft),
                                       fmt::sprintf("~%.1f yıl kalan", yearsLeft), language),
    };
}

int whatIfSliderPosition(double dailyWriteGB) {
    // NaN would pass through std::clamp unchanged, and casting it to int is undefined. Infinities
    // also land on position 0.
    if (!std::isfinite(dailyWriteGB)) return 0;
    // For 123 GB this is 22.6 steps above 10 GB, rounded to position 23, which stands for 125 GB.
    const double steps = std::round((dailyWriteGB - lowestDailyGB) / dailyStepGB);
    // Clamped while still a double, so that a huge volume cannot overflow the int: 5000 GB gives
    // 998 steps, held at 98.
    return static_cast<int>(std::clamp(steps, 0.0, static_cast<double>(whatIfSliderLastPosition)));
}

double whatIfDailyWriteGBAt(int sliderPosition) {
    // The last position gives 10 + 5 × 98 = 500 GB; a position outside the range counts as its
    // nearer end.
    return lowestDailyGB + dailyStepGB * std::clamp(sliderPosition, 0, whatIfSliderLastPosition);
}

}  // namespace drevon::app
