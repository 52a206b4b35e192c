#pragma once
// One labelled value of the telemetry cards as a small tile: a one-line label over the value in a tint, a figure on
// one line, a sentence in its place on two where it needs them, shrinking a little before it is cut short. A grid
// places it with `addMiniTelemetryCell`.

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"

class QLayout;

namespace drevon::app {

class MiniTelemetryCell : public SmartPlate {
public:
    explicit MiniTelemetryCell(const TelemetryCell& cell, QWidget* parent = nullptr);

    const TelemetryCell& cell() const { return cell_; }

private:
    TelemetryCell cell_;
};

// Adds the tile to a grid of tiles, as tall as its own lines need at its column's width and centred in its row.
void addMiniTelemetryCell(QLayout& grid, MiniTelemetryCell* tile);

}  // namespace drevon::app
