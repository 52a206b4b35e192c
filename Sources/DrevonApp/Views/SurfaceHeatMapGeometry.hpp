#pragma once
// Where the cells of the surface latency map lie: 32 columns 3 points apart, cells at least 4 points on a side,
// as many rows as the cells need, and which cell a click inside the map falls on.

#include <QRectF>

#include <cstdint>
#include <optional>

namespace drevon::app {

struct SurfaceHeatMapGeometry {
    static constexpr int columns = 32;
    static constexpr double gap = 3;
    static constexpr double minimumSide = 4;

    double cellWidth = minimumSide;
    double cellHeight = minimumSide;
    std::int64_t rows = 1;

    // For `cellCount` cells in a map of width × height points; one row when there are no cells.
    static SurfaceHeatMapGeometry make(double width, double height, std::int64_t cellCount);

    QRectF cellRect(std::int64_t index) const;
    // The cell under a point of the map: a point in the gap after a cell, or past the last column or row, falls
    // on that cell; none without cells or when the cell has no sample yet.
    std::optional<std::int64_t> cellAt(double x, double y, std::int64_t cellCount, std::int64_t sampleCount) const;
};

}  // namespace drevon::app
