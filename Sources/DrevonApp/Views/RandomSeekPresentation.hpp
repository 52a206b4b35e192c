#pragma once
// What the random-seek profiler card shows: its texts, the colour of each read size, the verdict's look, the
// tiles' figures and the scale and placement of the latency scatter plot.

#include <string>
#include <vector>

#include <QPointF>
#include <QSizeF>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::RandomSeekPresentation {

std::string title(vyra::VyraLanguage language);
std::string readOnlyTag(vyra::VyraLanguage language);
std::string durationHint(vyra::VyraLanguage language);
std::string description(vyra::VyraLanguage language);
std::string runLabel(vyra::VyraLanguage language);
// "Target Volume: " and the name, or the picker's names marked " (RO)"; the profile never writes.
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language);

// By the exact label; every label but the three smaller sizes takes the 1 MiB colour.
vyra::VyraColor blockColor(const std::string& blockSizeLabel);

struct VerdictLook {
    vyra::VyraColor color;
    std::string symbol;

    bool operator==(const VerdictLook&) const = default;
};
// A single failed read turns the verdict red.
VerdictLook verdictLook(const RandomSeekProfileResult& result);
std::string verdict(const RandomSeekProfileResult& result, vyra::VyraLanguage language);

// "%.2f ms · %d/%d": the latest latency and the reads done of those planned.
std::string progressFigures(const RandomSeekProfileProgress& progress);

struct TileTexts {
    std::string iops;
    std::string average;
    std::string detail;

    bool operator==(const TileTexts&) const = default;
};
TileTexts tileTexts(const RandomSeekTierSample& tier);

// The latency at the top of the plot: 1.2 times the slowest read once the slowest 4 % are left out, at least 1 ms;
// 6 ms without points. Latencies that are not finite take no part.
double scatterTopMs(const std::vector<SeekScatterPoint>& points);
std::string scatterHeader(vyra::VyraLanguage language);
std::string scatterAxisLabel(double topMs);

// Inside the canvas, 6 points in from each edge: the offset across, the latency upwards, reads slower than the top
// on the top line.
inline constexpr double scatterInset = 6;
QPointF scatterPosition(const SeekScatterPoint& point, double topMs, QSizeF canvas);

}  // namespace drevon::app::RandomSeekPresentation
