#pragma once
// The surface tab's small pictures as numbers and texts: the latency histogram's segments, the throughput
// curve's points and header, and the comparison with the drive's previous scan.

#include <QPointF>
#include <QSizeF>

#include <string>
#include <optional>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// The six tiers a scan counts, excellent to bad block, and the count of each in the summary.
struct SurfaceTierCount {
    SurfaceLatencyTier tier;
    std::int64_t count;
};
std::vector<SurfaceTierCount> surfaceTierCounts(const SurfaceScanSummary& summary);

struct SurfaceHistogramSegment {
    SurfaceLatencyTier tier;
    double width;
};
// Only tiers with a count; each max(count ÷ completed cells × width − 2, 4) wide, completed cells taken as 1
// below 2.
std::vector<SurfaceHistogramSegment> surfaceHistogramSegments(const std::vector<SurfaceTierCount>& counts,
                                                              std::int64_t completedCells, double width);

// The count of a tier badge is drawn in the tier colour only for bad blocks that exist.
bool isSurfaceBadgeCountTinted(SurfaceLatencyTier tier, std::int64_t count);

// "Peak 512 MB/s · Avg 480 MB/s"; the peak of an empty curve is 0.
std::string surfaceThroughputHeader(const SurfaceScanSummary& summary, vyra::VyraLanguage language);
// What the chart says in place of a curve of a scan that has ended with fewer than two points; none while a scan
// runs or when there is a curve.
std::optional<std::string> surfaceThroughputNote(const SurfaceScanSummary& summary, vyra::VyraLanguage language);
// The curve's points across a canvas, first at the left edge and last at the right, scaled against
// max(peak × 1.12, 10) without clamping; none below two values.
std::vector<QPointF> surfaceThroughputPoints(const std::vector<double>& curveMBps, QSizeF canvas);

struct SurfaceComparisonText {
    std::string text;
    vyra::VyraColor color;
};

struct SurfaceComparison {
    bool isWorsening = false;
    vyra::VyraColor color;
    std::string symbol;
    std::string title;
    std::vector<SurfaceComparisonText> figures;  // bad, slow, P99, speed
    std::string verdict;
};
// `previousScanText` is the previous scan's date as the strip shows it.
SurfaceComparison surfaceComparison(const SurfaceScanDiff& diff, const std::string& previousScanText,
                                    vyra::VyraLanguage language);

}  // namespace drevon::app
