/*
 * Turns a map size and a cell count into a grid, and converts between cell numbers and positions
 * in it. Cells are numbered row by row, and cellRect and cellAt use the same pitch (cell side plus
 * gap), so drawing and clicking agree.
 */
#include "DrevonApp/Views/SurfaceHeatMapGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace drevon::app {

namespace {

// The pitch is never below 7 points, so this divides safely; a point outside the map or not a number lands on
// the nearest edge.
std::int64_t slot(double position, double pitch, std::int64_t last) {
    const double raw = position / pitch;
    // The negated test also catches a value that is not a number, which fails every comparison.
    if (!(raw > 0)) return 0;
    // Comparing before the conversion matters, since converting a double too large for the integer
    // type is undefined.
    if (raw >= static_cast<double>(last)) return last;
    return std::min(static_cast<std::int64_t>(raw), last);
}

}  // namespace

SurfaceHeatMapGeometry SurfaceHeatMapGeometry::make(double width, double height, std::int64_t cellCount) {
    SurfaceHeatMapGeometry geometry;
    // Rounds up to whole rows: 33 cells give (33 + 31) / 32 = 2.
    geometry.rows = std::max<std::int64_t>((std::max<std::int64_t>(cellCount, 0) + columns - 1) / columns, 1);
    // A width of 349 leaves 349 − 93 = 256 for 32 cells, 8 each. In a smaller map the minimum side
    // wins and the grid extends past the given size.
    geometry.cellWidth = std::max((width - gap * (columns - 1)) / columns, minimumSide);
    geometry.cellHeight = std::max(
        (height - static_cast<double>(geometry.rows - 1) * gap) / static_cast<double>(geometry.rows), minimumSide);
    return geometry;
}

QRectF SurfaceHeatMapGeometry::cellRect(std::int64_t index) const {
    return {static_cast<double>(index % columns) * (cellWidth + gap),
            static_cast<double>(index / columns) * (cellHeight + gap), cellWidth, cellHeight};
}

std::optional<std::int64_t> SurfaceHeatMapGeometry::cellAt(double x, double y, std::int64_t cellCount,
                                                           std::int64_t sampleCount) const {
    if (cellCount < 1) return std::nullopt;
    // With cells 8 wide the pitch is 11, so x = 31 gives 2.8 and falls on column 2, whose cell
    // covers 22 to 30.
    const auto column = slot(x, cellWidth + gap, columns - 1);
    const auto row = slot(y, cellHeight + gap, rows - 1);
    const auto index = row * columns + column;
    if (index >= sampleCount) return std::nullopt;
    return index;
}

}  // namespace drevon::app
