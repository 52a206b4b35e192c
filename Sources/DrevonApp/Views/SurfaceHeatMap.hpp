#pragma once
// The surface latency map: one rounded cell per scanned block in 32 columns, coloured by its latency tier, the
// chosen cell outlined in white, on a dark plate 184 points high. A new set of cells repaints only the cells
// that changed (and the outline when the choice moved), so a running scan's progress stays cheap to show.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "DrevonApp/Views/SurfaceHeatMapGeometry.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"

namespace drevon::app {

class SurfaceHeatMap : public QWidget {
public:
    static constexpr int mapHeight = 184;
    static constexpr int padding = 10;

    explicit SurfaceHeatMap(QWidget* parent = nullptr);

    // The cells in scan order, how many of them have a sample (clicks beyond are ignored) and the chosen one.
    void showCells(const std::vector<SurfaceLatencyTier>& tiers, std::int64_t sampleCount,
                   std::optional<std::int64_t> selected);
    // Called with the cell a click fell on.
    std::function<void(std::int64_t)> onCellClicked;

    // The cells as last shown.
    const std::vector<SurfaceLatencyTier>& cells() const { return tiers_; }
    // The map's layout inside the padding, at the current size.
    SurfaceHeatMapGeometry geometry() const;
    // Where a cell lies in the widget.
    QRectF cellRectInWidget(std::int64_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateCell(std::int64_t index);

    std::vector<SurfaceLatencyTier> tiers_;
    std::int64_t sampleCount_ = 0;
    std::optional<std::int64_t> selected_;
};

}  // namespace drevon::app
