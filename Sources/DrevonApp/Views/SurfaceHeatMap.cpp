/*
 * Paints the scanned cells as a grid of tier colours on a dark plate and reports a click as a cell
 * index. showCells compares the new tiers with those held and requests a repaint of the changed
 * strips, or of the whole widget when the grid itself changes; paintEvent then draws the cells
 * that meet the repainted area. Painting, repaint requests and hit testing share geometry(), whose
 * coordinates start inside the padding, so each of them has to shift by it.
 */
#include "DrevonApp/Views/SurfaceHeatMap.hpp"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace drevon::app {

namespace {

constexpr double plateRadius = 10;
constexpr double cellRadius = 3;
constexpr double outlineWidth = 2;

// The table is built on first use and then just indexed, since painting asks for a colour per
// cell. A tier's raw value is its index and has to lie within 0 to 6.
const QColor& tierColor(SurfaceLatencyTier tier) {
    static const auto colors = [] {
        std::array<QColor, 7> table;
        for (const auto each : allCases(host::Tag<SurfaceLatencyTier>{})) {
            table[static_cast<std::size_t>(rawValue(each))] = vyra::toQColor(SmartVisualStyle::color(each));
        }
        return table;
    }();
    return colors[static_cast<std::size_t>(rawValue(tier))];
}

}  // namespace

SurfaceHeatMap::SurfaceHeatMap(QWidget* parent) : QWidget(parent) {
    // Its height through the size hints rather than a fixed minimum: while the card around it is laid out shorter
    // than it needs (for a turn, until the column above has grown), the map shrinks with it instead of keeping
    // its height under the tip line that the layout moved up over its last rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize SurfaceHeatMap::sizeHint() const { return {600, mapHeight}; }
QSize SurfaceHeatMap::minimumSizeHint() const { return {0, mapHeight}; }

// Hides QWidget::geometry(): inside this class the name means the cell grid. It is worked out from
// the current size and cell count on each call, so a resize needs no handling.
SurfaceHeatMapGeometry SurfaceHeatMap::geometry() const {
    return SurfaceHeatMapGeometry::make(width() - 2 * padding, height() - 2 * padding,
                                        static_cast<std::int64_t>(tiers_.size()));
}

QRectF SurfaceHeatMap::cellRectInWidget(std::int64_t index) const {
    return geometry().cellRect(index).translated(padding, padding);
}

void SurfaceHeatMap::updateCell(std::int64_t index) {
    // The outline is drawn centred on the cell's edge.
    const auto rect = cellRectInWidget(index).adjusted(-outlineWidth, -outlineWidth, outlineWidth, outlineWidth);
    update(rect.toAlignedRect());
}

void SurfaceHeatMap::showCells(const std::vector<SurfaceLatencyTier>& tiers, std::int64_t sampleCount,
                               std::optional<std::int64_t> selected) {
    // Used for hit testing and not for painting, so a new value alone needs no repaint.
    sampleCount_ = sampleCount;
    // Both grids get the same 1 × 1 size, so their row counts can differ through the number of
    // tiers alone.
    const bool sameRows = SurfaceHeatMapGeometry::make(1, 1, static_cast<std::int64_t>(tiers.size())).rows ==
                          SurfaceHeatMapGeometry::make(1, 1, static_cast<std::int64_t>(tiers_.size())).rows;
    // With other rows the grid is laid out anew, and a shorter list leaves old cells to be erased.
    // Neither is covered by the strips below.
    if (!sameRows || tiers.size() < tiers_.size()) {
        tiers_ = tiers;
        selected_ = selected;
        update();
        return;
    }
    // Changed cells of one row are repainted as one strip from the first to the last of them.
    const auto count = static_cast<std::int64_t>(tiers.size());
    // -1 means that no strip has been started, so the first flush does nothing.
    std::int64_t stripRow = -1;
    std::int64_t stripFirst = 0;
    std::int64_t stripLast = 0;
    // Runs while tiers_ still holds the old list. The positions are right for the new one too,
    // because the row count is the same.
    const auto flush = [&] {
        if (stripRow < 0) return;
        const auto first = cellRectInWidget(stripRow * SurfaceHeatMapGeometry::columns + stripFirst);
        const auto last = cellRectInWidget(stripRow * SurfaceHeatMapGeometry::columns + stripLast);
        update(first.united(last).adjusted(-outlineWidth, -outlineWidth, outlineWidth, outlineWidth).toAlignedRect());
    };
    for (std::int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // An index past the end of the old list is a new cell and counts as changed.
        if (index < tiers_.size() && tiers_[index] == tiers[index]) continue;
        const auto row = i / SurfaceHeatMapGeometry::columns;
        const auto column = i % SurfaceHeatMapGeometry::columns;
        if (row != stripRow) {
            flush();
            stripRow = row;
            stripFirst = column;
        }
        // Changes in columns 2 and 7 of a row give one strip from 2 to 7, unchanged cells between
        // them included.
        stripLast = column;
    }
    flush();
    tiers_ = tiers;
    if (selected != selected_) {
        // The old cell is repainted to remove its outline, the new one to receive it.
        if (selected_) updateCell(*selected_);
        if (selected) updateCell(*selected);
        selected_ = selected;
    }
}

void SurfaceHeatMap::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(event->region());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(0.35 * 255))));
    painter.drawRoundedRect(QRectF(rect()), plateRadius, plateRadius);

    const auto map = geometry();
    const auto count = static_cast<std::int64_t>(tiers_.size());
    // Past this point std::clamp needs at least one row, or its upper bound would lie below its
    // lower one.
    if (count == 0) return;
    // Only the rows the repainted area touches.
    const QRectF dirty = QRectF(event->rect()).translated(-padding, -padding);
    const double pitch = map.cellHeight + SurfaceHeatMapGeometry::gap;
    // With a pitch of 20, a repainted area starting at 45 begins in row 2. The clamp brings an
    // area that reaches into the padding back to an existing row.
    const auto firstRow =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(dirty.top() / pitch)), 0, map.rows - 1);
    const auto lastRow =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(dirty.bottom() / pitch)), 0, map.rows - 1);
    const auto begin = firstRow * SurfaceHeatMapGeometry::columns;
    // The last row may be partly filled, so the end is capped at the number of cells.
    const auto end = std::min(count, (lastRow + 1) * SurfaceHeatMapGeometry::columns);
    painter.translate(padding, padding);
    for (auto i = begin; i < end; ++i) {
        const auto cell = map.cellRect(i);
        if (!cell.intersects(dirty.adjusted(-outlineWidth, -outlineWidth, outlineWidth, outlineWidth))) continue;
        painter.setBrush(tierColor(tiers_[static_cast<std::size_t>(i)]));
        painter.drawRoundedRect(cell, cellRadius, cellRadius);
    }
    // Drawn after the cells, so no neighbour covers the outline. The selection is checked against
    // the count because showCells accepts any index.
    if (selected_ && *selected_ >= 0 && *selected_ < count) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, outlineWidth));
        painter.drawRoundedRect(map.cellRect(*selected_), cellRadius, cellRadius);
    }
}

void SurfaceHeatMap::mousePressEvent(QMouseEvent* event) {
    const auto position = event->position();
    const auto index = geometry().cellAt(position.x() - padding, position.y() - padding,
                                         static_cast<std::int64_t>(tiers_.size()), sampleCount_);
    // A press that hits no cell gives no index. The selection is not changed here; it arrives
    // through showCells.
    if (index && onCellClicked) onCellClicked(*index);
}

}  // namespace drevon::app
