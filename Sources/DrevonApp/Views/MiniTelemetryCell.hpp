#pragma once
// One labelled value of the telemetry cards as a small tile: a one-line label over the value in a tint, a figure on
// one line, a sentence in its place on two, shrinking a little before it is cut short.

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"

namespace drevon::app {

class MiniTelemetryCell : public SmartPlate {
public:
    explicit MiniTelemetryCell(const TelemetryCell& cell, QWidget* parent = nullptr);

    const TelemetryCell& cell() const { return cell_; }

private:
    TelemetryCell cell_;
};

}  // namespace drevon::app
