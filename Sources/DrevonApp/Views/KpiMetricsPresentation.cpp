/*
 * Converts a drive's diagnostic report into the texts, symbols and tints of its KPI tiles, and
 * picks the recommendations for the interface language. A reading the drive did not supply becomes
 * a dash, which keeps it distinct from a measured zero. Small helpers format single values, and
 * kpiTiles combines them with the monitor settings into the finished list. The list order is the
 * display order, because the grid adds the tiles in sequence.
 */
#include "DrevonApp/Views/KpiMetricsPresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonCore/Models/MeasuredPerformanceScore.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

constexpr const char* missing = "—";
constexpr std::int64_t wearWarningPercent = 80;

// Tests whether a value is present, not whether it is non-zero: 0 with the suffix "%" gives "0%",
// while an absent value gives the bare dash without the suffix.
template <typename Number>
std::string orMissing(const std::optional<Number>& value, std::string_view suffix = "") {
    return value ? fmt::format("{}{}", *value, suffix) : std::string(missing);
}

// Uses decimal terabytes of 1e12 bytes, so 1.5e12 bytes read "1.50 TB". Anything below about 5e9
// bytes rounds to "0.00 TB", which still differs from the dash for no reading.
std::string terabytesWritten(const std::optional<double>& bytes) {
    return bytes ? fmt::sprintf("%.2f TB", *bytes / 1e12) : std::string(missing);
}

}  // namespace

// Both thresholds are inclusive. With a warning at 55 and a critical limit at 65, 54 gets the
// accent, 55 amber and 65 red; a missing temperature gets the secondary text colour.
vyra::VyraColor temperatureTint(const std::optional<std::int64_t>& celsius, const SmartMonitorSettings& settings) {
    if (!celsius) return vyra::VyraGlassTokens::textSecondary();
    if (*celsius >= settings.tempCriticalCelsius) return StudioColors::alertRed();
    if (*celsius >= settings.tempWarningCelsius) return StudioColors::temperatureAmber();
    return SmartVisualStyle::accent();
}

// Picks the unit by size: up to 364 days are given in days, 365 to 3649 in years with one decimal,
// and anything longer as more than ten years. So 364 gives "364 days", 365 gives "1.0 yrs", 3649
// gives "10.0 yrs" and 3650 gives "> 10 yrs".
std::string remainingLifeText(const std::optional<std::int64_t>& days, vyra::VyraLanguage language) {
    if (!days) return missing;
    if (*days > 3649) return vyra::vyraText("> 10 yrs", "> 10 yıl", std::nullopt, language);
    if (*days > 364) {
        const double years = static_cast<double>(*days) / 365.25;
        return vyra::vyraText(fmt::sprintf("%.1f yrs", years), fmt::sprintf("%.1f yıl", years), std::nullopt,
                              language);
    }
    return vyra::vyraText(fmt::format("{} days", *days), fmt::format("{} gün", *days), std::nullopt, language);
}

std::vector<KpiTile> kpiTiles(const DriveDiagnosticReport& report, const SmartMonitorSettings& settings,
                              vyra::VyraLanguage language) {
    const auto text = [language](std::string_view en, std::string_view tr) {
        return studioText(en, tr, language);
    };
    const auto& accent = SmartVisualStyle::accent();
    // An unknown wear leaves this false, so its dash keeps the accent colour; 80 percent itself
    // already counts as high.
    const bool wearHigh = report.wearPercent && *report.wearPercent >= wearWarningPercent;
    // Hours, days and years in the language's own units, as the attribute rows and the command line say them.
    const auto powerOn = report.powerOnHours
                             ? powerOnHoursText(*report.powerOnHours, language == vyra::VyraLanguage::tr)
                             : std::string(missing);
    // The sector count is a plain number, so 0 alone cannot tell "none found" from "not read".
    // This flag separates them: "0" in the accent colour against a dash in the secondary one.
    const bool sectorsRead = report.hasSectorCount();
    // One known counter is enough to show the pair, for example "1200 / —"; when both are missing,
    // a single dash replaces it.
    const auto cycles = report.powerCycles || report.unsafeShutdowns
                            ? fmt::format("{} / {}", orMissing(report.powerCycles), orMissing(report.unsafeShutdowns))
                            : std::string(missing);
    return {
        {text("Temperature", "Sıcaklık"), orMissing(report.temperatureCelsius, " °C"), "thermometer.medium",
         temperatureTint(report.temperatureCelsius, settings)},
        {text("Performance", "Performans"), orMissing(measuredPerformanceScore(report), "%"), "bolt.fill", accent},
        {text("Est. Remaining Life", "Tahmini Kalan Ömür"), remainingLifeText(report.estimatedRemainingDays, language),
         "hourglass", SmartVisualStyle::secondaryAccent()},
        {text("NAND Wear / Used", "Aşınma / Kullanım"), orMissing(report.wearPercent, "%"), "flame.fill",
         wearHigh ? StudioColors::orange() : accent},
        {text("Total Written (TBW)", "Toplam Yazılan (TBW)"), terabytesWritten(report.totalBytesWritten),
         "square.and.arrow.down.on.square", vyra::VyraColor::white(1)},
        {text("Power-On Time", "Çalışma Süresi"), powerOn, "clock.fill", vyra::VyraColor::white(1)},
        {text("Bad / Pending Sectors", "Bozuk / Bekleyen Sektör"),
         sectorsRead ? std::to_string(report.mediaAndBadSectorCount) : std::string(missing),
         "exclamationmark.triangle.fill",
         report.mediaAndBadSectorCount > 0 ? StudioColors::alertRed()
         : sectorsRead                     ? accent
                                           : vyra::VyraGlassTokens::textSecondary()},
        {text("Power Cycles / Unsafe", "Güç Döngüsü / Ani Kapanma"), cycles, "power",
         vyra::VyraGlassTokens::textSecondary()},
    };
}

// Returns a reference into the report, which must outlive its use. Every language other than
// Turkish gets the English list, and an empty list is not replaced by the other language's.
const std::vector<std::string>& shownRecommendations(const DriveDiagnosticReport& report,
                                                     vyra::VyraLanguage language) {
    return language == vyra::VyraLanguage::tr ? report.recommendationsTR : report.recommendationsEN;
}

}  // namespace drevon::app
