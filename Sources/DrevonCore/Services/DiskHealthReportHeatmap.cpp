/*
 * Draws a surface scan's latency tiers as an SVG grid, one rounded square per cell in its tier's
 * colour. Cells run left to right and then down, in the order of the vector. The view box grows
 * with the number of rows while the drawn height is capped, so a tall map is scaled down, not cut
 * off.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "DrevonCore/Services/DiskHealthReportFragments.hpp"

namespace drevon::DiskHealthReportBuilder::fragments {

namespace {

constexpr std::size_t cellsPerRow = 32;
constexpr std::size_t pitch = 17;
constexpr std::size_t cellSize = 14;
constexpr std::size_t margin = 3;
// The margin equals the gap between cells (17 - 14 = 3), so the grid is framed evenly: the last
// column starts at 530, ends at 544 and leaves 3 before the edge.
constexpr std::size_t viewWidth = cellsPerRow * pitch + margin;  // 547
constexpr std::size_t maxDrawnHeight = 220;

std::string_view tierColour(SurfaceLatencyTier tier) {
    switch (tier) {
        case SurfaceLatencyTier::untested: return "#173236";
        case SurfaceLatencyTier::excellent: return "#10B981";
        case SurfaceLatencyTier::good: return "#34D399";
        case SurfaceLatencyTier::slow: return "#FACC15";
        case SurfaceLatencyTier::verySlow: return "#FB923C";
        case SurfaceLatencyTier::criticalDelay: return "#F97316";
        case SurfaceLatencyTier::badBlock: return "#EF4444";
    }
    return "#173236";
}

}  // namespace

std::string renderSurfaceHeatmapSVG(const std::vector<SurfaceLatencyTier>& tiers) {
    if (tiers.empty()) return {};
    // Rounds up so that a partly filled last row counts: 32 cells give 63 / 32 = 1 row, 33 give 64
    // / 32 = 2.
    const std::size_t rows = (tiers.size() + cellsPerRow - 1) / cellsPerRow;
    const std::size_t height = rows * pitch + margin;

    // The cap touches only the height attribute: 13 rows need 13 * 17 + 3 = 224 units and are
    // drawn 220 pixels high.
    std::string out =
        fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {} {}" width="100%" height="{}">)",
                    viewWidth, height, std::min(height, maxDrawnHeight));
    // A full-disk scan has thousands of cells: one short element each, appended in place.
    out.reserve(out.size() + tiers.size() * 70 + 6);
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        // Cell 33 falls in column 1 of row 1, so x and y are both 1 * 17 + 3 = 20.
        fmt::format_to(std::back_inserter(out), R"(<rect x="{}" y="{}" width="{}" height="{}" rx="3" fill="{}"/>)",
                       (i % cellsPerRow) * pitch + margin, (i / cellsPerRow) * pitch + margin, cellSize, cellSize,
                       tierColour(tiers[i]));
    }
    out += "</svg>";
    return out;
}

}  // namespace drevon::DiskHealthReportBuilder::fragments
