#pragma once
// The health and temperature trend of the selected drive: which snapshots it draws, where each dot and grid line
// lies on the canvas, and the texts of the change row under it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

inline constexpr std::size_t trendChartSnapshotLimit = 30;

// The snapshots of the drive, in stored order; all snapshots without a drive. A drive without snapshots of its
// own has no history: another drive's points are never shown as its trend.
std::vector<HealthHistorySnapshot> driveHistory(const std::vector<HealthHistorySnapshot>& snapshots,
                                                const std::optional<std::string>& driveID);
// The selected drive's history: its own snapshots, or all of them when no drive is selected.
std::vector<HealthHistorySnapshot> selectedDriveHistory(const RedidIvuzuvViewModel& viewModel);
// The most recent snapshots the chart draws, oldest first.
std::vector<HealthHistorySnapshot> chartedSnapshots(const std::vector<HealthHistorySnapshot>& history);

struct TrendChartGeometry {
    std::vector<double> gridLineYs;  // 100 %, 50 % and 0 %
    std::vector<QPointF> health;     // one per snapshot with a score
    std::vector<QPointF> temperature;  // one per snapshot with a temperature
};

// For a canvas of the given size: the x of a snapshot follows its index among all of them (a missing value
// keeps its place), scores are clamped to 0…100 and temperatures to 0…90 °C.
TrendChartGeometry trendChartGeometry(const std::vector<HealthHistorySnapshot>& snapshots, double width,
                                      double height);

// The legend's names of the two series: "Health %" and "Temp °C".
struct TrendSeriesNames {
    std::string health;
    std::string temperature;
};
TrendSeriesNames trendSeriesNames(vyra::VyraLanguage language);

// What the chart plots, in words for a screen reader: "Health %: 98, 97 · Temp °C: 41, 43", a series without
// points "—".
std::string trendChartPointsText(const std::vector<HealthHistorySnapshot>& snapshots, vyra::VyraLanguage language);

// Why the chart is empty when none of its snapshots holds a point (the history keeps no estimate on nothing
// read); none when it draws something.
std::optional<std::string> trendChartEmptyText(const std::vector<HealthHistorySnapshot>& snapshots,
                                               vyra::VyraLanguage language);

struct TrendChangeText {
    std::string text;
    vyra::VyraColor color;
};

struct TrendChangeRow {
    TrendChangeText health;
    TrendChangeText badSectors;
    std::optional<TrendChangeText> written;           // only when the drive wrote more
    std::optional<TrendChangeText> temperatureRange;  // only when both bounds are known
};

// Every change keeps its own sign: a plus before zero and growth, the minus of a fall. Where the drive's sector
// count is not read (`sectorsRead` false), an unchanged count is "—": its snapshots hold a 0 nobody counted; so
// is an unchanged health where the drive's score is no measurement (`healthRead` false).
TrendChangeRow trendChangeRow(const HealthTrendDelta& delta, bool sectorsRead, bool healthRead,
                              vyra::VyraLanguage language);

}  // namespace drevon::app
