/*
 * Breaks a list of sizes into rows greedily, in two separate passes: measure totals the size of
 * the rows and place gives one frame per item, in input order. Both move a running x that already
 * holds the gap after the last item, and add a row's height to the total only when that row
 * closes. Nothing is kept between calls.
 */
#include "VyraKit/Design/VyraFlowLayoutGeometry.hpp"

#include <algorithm>
#include <limits>

namespace vyra {
namespace {

constexpr double placementTolerance = 0.5;

}  // namespace

VyraFlowSize VyraFlowLayoutGeometry::measure(const std::vector<VyraFlowSize>& items,
                                             std::optional<double> proposedWidth) const {
    const double available = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double completedRows = 0;
    double rowHeight = 0;
    double widestRow = 0;
    for (const auto& item : items) {
        // With spacing 8, a 50-wide item leaves x at 58, so a 42-wide one ends at 100: it fits 100
        // and wraps at 99. At x = 0 nothing wraps, or an overwide first item would leave an empty
        // row above it.
        if (x > 0 && x + item.width > available) {
            completedRows += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        widestRow = std::max(widestRow, x + item.width);
        x += item.width + spacing;
        rowHeight = std::max(rowHeight, item.height);
    }
    const bool finite = available < std::numeric_limits<double>::infinity();
    // The last row never closes in the loop, so its height joins here without a line gap; no items
    // give height 0.
    return {finite ? available : widestRow, completedRows + rowHeight};
}

std::vector<VyraFlowRect> VyraFlowLayoutGeometry::place(const std::vector<VyraFlowSize>& items,
                                                        const VyraFlowRect& bounds) const {
    std::vector<VyraFlowRect> frames;
    frames.reserve(items.size());
    const double minX = bounds.x;
    const double maxX = bounds.x + bounds.width;
    double x = minX;
    double y = bounds.y;
    double rowHeight = 0;
    for (const auto& item : items) {
        // With maxX at 100, an item ending at 100.5 stays on the row and one ending at 100.6
        // wraps.
        if (x > minX && x + item.width > maxX + placementTolerance) {
            y += rowHeight + lineSpacing;
            x = minX;
            rowHeight = 0;
        }
        frames.push_back({x, y, item.width, item.height});
        rowHeight = std::max(rowHeight, item.height);
        x += item.width + spacing;
    }
    return frames;
}

}  // namespace vyra
