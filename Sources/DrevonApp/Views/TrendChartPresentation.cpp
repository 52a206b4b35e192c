/*
 * Turns stored health snapshots into what the trend card shows. The path runs from driveHistory,
 * which filters by drive, through chartedSnapshots, which keeps the tail, to trendChartGeometry,
 * trendChartPointsText and trendChartEmptyText, which should all be given the same charted list so
 * that the drawing, its spoken form and the empty notice agree. trendChangeRow stands apart and
 * words a delta computed elsewhere. No state is kept between calls: each result follows from the
 * arguments.
 */
#include "DrevonApp/Views/TrendChartPresentation.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ChartScale.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr double plotMargin = 10;
// Floor for very low canvases: a height of 25 would leave 25 - 2 * 10 = 5, and 10 is used instead.
constexpr double minimumPlotHeight = 10;
constexpr double fullHealth = 100;
// The two series share one plot area but not one scale: 45 °C lies as high as a health of 50.
constexpr double topTemperature = 90;

// Only the plus has to be added, as a negative number is formatted with its own minus: 0 gives
// "+0", -3 gives "-3".
std::string signedCount(std::int64_t value) { return value >= 0 ? fmt::format("+{}", value) : fmt::format("{}", value); }

// `valueOf` returns an optional, and its presence is tested, not its value, so a measured 0 still
// gets a point. The x comes from the snapshot's index: with 98, nothing and 96, the points lie at
// 0 and 2, and the gap stays visible as a wider step.
template <class Value>
std::vector<QPointF> series(const std::vector<HealthHistorySnapshot>& snapshots, const ChartPlot& plot,
                            Value valueOf) {
    std::vector<QPointF> points;
    for (std::size_t index = 0; index < snapshots.size(); ++index) {
        if (const auto value = valueOf(snapshots[index])) {
            points.push_back(plot.point(static_cast<double>(index), static_cast<double>(*value)));
        }
    }
    return points;
}

}  // namespace

std::vector<HealthHistorySnapshot> driveHistory(const std::vector<HealthHistorySnapshot>& snapshots,
                                                const std::optional<std::string>& driveID) {
    if (!driveID) return snapshots;
    std::vector<HealthHistorySnapshot> own;
    std::ranges::copy_if(snapshots, std::back_inserter(own),
                         [&](const HealthHistorySnapshot& snapshot) { return snapshot.diskID == *driveID; });
    return own;
}

// No selection becomes an empty ID, which driveHistory answers with the snapshots of all drives.
std::vector<HealthHistorySnapshot> selectedDriveHistory(const RedidIvuzuvViewModel& viewModel) {
    const auto* drive = viewModel.selectedDrive();
    return driveHistory(viewModel.historySnapshots(), drive ? std::optional(drive->id) : std::nullopt);
}

std::vector<HealthHistorySnapshot> chartedSnapshots(const std::vector<HealthHistorySnapshot>& history) {
    // The sizes are unsigned, so the comparison has to come before the subtraction, which would
    // wrap for a short history. With 45 snapshots and a limit of 30, 15 are skipped and indices 15
    // to 44 remain.
    const auto skipped = history.size() > trendChartSnapshotLimit ? history.size() - trendChartSnapshotLimit : 0;
    return {history.begin() + static_cast<std::ptrdiff_t>(skipped), history.end()};
}

// For a height of 120 the plot is 100 high and starts at 10, which puts the grid lines at 10, 60
// and 110. Both scales use the same area and index range, so the two values of one snapshot share
// their x.
TrendChartGeometry trendChartGeometry(const std::vector<HealthHistorySnapshot>& snapshots, double width,
                                      double height) {
    // Also guards the size() - 1 below, which would wrap on an empty list.
    if (snapshots.empty()) return {};
    const double plotHeight = std::max(height - 2 * plotMargin, minimumPlotHeight);
    const QRectF area(0, plotMargin, width, plotHeight);
    // A single snapshot has no span, and the scale puts it in the middle.
    const double lastIndex = static_cast<double>(snapshots.size() - 1);
    const ChartPlot health(area, 0, lastIndex, 0, fullHealth);
    const ChartPlot temperature(area, 0, lastIndex, 0, topTemperature);
    return {
        .gridLineYs = {area.top(), area.center().y(), area.bottom()},
        .health = series(snapshots, health, [](const HealthHistorySnapshot& s) { return s.healthScore; }),
        .temperature =
            series(snapshots, temperature, [](const HealthHistorySnapshot& s) { return s.temperatureCelsius; }),
    };
}

TrendSeriesNames trendSeriesNames(vyra::VyraLanguage language) {
    return {studioText("Health %", "Sağlık %", language), studioText("Temp °C", "Sıcaklık °C", language)};
}

std::string trendChartPointsText(const std::vector<HealthHistorySnapshot>& snapshots, vyra::VyraLanguage language) {
    const auto values = [&](auto valueOf) {
        // One wide type lets the same lambda list either value. Missing values are left out, so
        // the two lists can differ in length and their entries need not pair up by position.
        std::vector<std::int64_t> shown;
        for (const auto& snapshot : snapshots) {
            if (const auto value = valueOf(snapshot)) shown.push_back(*value);
        }
        return shown.empty() ? std::string("—") : fmt::format("{}", fmt::join(shown, ", "));
    };
    const auto names = trendSeriesNames(language);
    return fmt::format("{}: {} · {}: {}", names.health,
                       values([](const HealthHistorySnapshot& s) { return s.healthScore; }), names.temperature,
                       values([](const HealthHistorySnapshot& s) { return s.temperatureCelsius; }));
}

std::optional<std::string> trendChartEmptyText(const std::vector<HealthHistorySnapshot>& snapshots,
                                               vyra::VyraLanguage language) {
    // One value in either series is enough to drop the notice. An empty list has none and gets the
    // text as well.
    const bool anyPoint = std::any_of(snapshots.begin(), snapshots.end(), [](const HealthHistorySnapshot& s) {
        return s.healthScore.has_value() || s.temperatureCelsius.has_value();
    });
    if (anyPoint) return std::nullopt;
    return studioText("Nothing to chart yet: no stored check holds a measured health score or temperature (a score "
                      "estimated with nothing read is not kept).",
                      "Henüz çizilecek veri yok: kayıtlı kontrollerin hiçbirinde ölçülmüş sağlık puanı veya sıcaklık "
                      "yok (hiçbir şey okunmadan tahmin edilen puan saklanmaz).",
                      language);
}

// A dash needs both an unread value and a change of zero. A change that did happen is shown even
// when the current reading is missing: `healthRead` false with a delta of -3 still gives "-3%" in
// orange.
TrendChangeRow trendChangeRow(const HealthTrendDelta& delta, bool sectorsRead, bool healthRead,
                              vyra::VyraLanguage language) {
    const auto text = [language](const std::string& en, const std::string& tr) {
        return studioText(en, tr, language);
    };
    const auto& accent = SmartVisualStyle::accent();
    const bool healthUnread = !healthRead && delta.healthDelta == 0;
    const auto health = healthUnread ? std::string("—") : signedCount(delta.healthDelta) + "%";
    const bool sectorsUnread = !sectorsRead && delta.badSectorDelta == 0;
    const auto badSectors = sectorsUnread ? std::string("—") : signedCount(delta.badSectorDelta);
    TrendChangeRow row{
        .health = {text("Health Δ: " + health, "Sağlık Δ: " + health),
                   healthUnread                ? vyra::VyraGlassTokens::textSecondary()
                   : delta.healthDelta < 0 ? StudioColors::orange()
                                           : accent},
        .badSectors = {text("Bad Sectors Δ: " + badSectors, "Bozuk Sektör Δ: " + badSectors),
                       sectorsUnread                 ? vyra::VyraGlassTokens::textSecondary()
                       : delta.badSectorDelta >= 1 ? StudioColors::red()
                                                   : accent},
        .written = std::nullopt,
        .temperatureRange = std::nullopt,
    };
    // Zero and negative amounts leave the entry out. 1,250,000,000 bytes read "+1.25 GB", while a
    // small amount such as 4,000,000 bytes rounds to "+0.00 GB" and is still shown.
    if (delta.bytesWrittenDelta > 0) {
        const auto gigabytes = fmt::format("{:.2f}", delta.bytesWrittenDelta / 1e9);
        row.written = TrendChangeText{text("Added TBW: +" + gigabytes + " GB", "Eklenen TBW: +" + gigabytes + " GB"),
                                      vyra::VyraGlassTokens::textSecondary()};
    }
    // Tests that the bounds are present, so 0 °C counts as known. Equal bounds are written as a
    // range too, such as "41–41°C".
    if (delta.minTempCelsius && delta.maxTempCelsius) {
        const auto range = fmt::format("{}–{}°C", *delta.minTempCelsius, *delta.maxTempCelsius);
        row.temperatureRange = TrendChangeText{text("Temp Range: " + range, "Sıcaklık Aralığı: " + range),
                                               vyra::VyraGlassTokens::textSecondary()};
    }
    return row;
}

}  // namespace drevon::app
