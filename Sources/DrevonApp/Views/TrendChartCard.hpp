#pragma once
// The history tab's chart of the selected drive's recent health and temperature, with the change since the
// drive's first snapshot under it. Hidden while the drive has no history.

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

class QHBoxLayout;
class QLabel;

namespace vyra {
class VyraSymbolLabel;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class TrendChartCanvas;

class TrendChartCard : public SmartGlassCard {
public:
    explicit TrendChartCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();
    void showChange(const HealthTrendDelta& delta);

    RedidIvuzuvViewModel& viewModel_;
    vyra::VyraSymbolLabel* heading_;
    QLabel* healthLegend_;
    QLabel* temperatureLegend_;
    TrendChartCanvas* canvas_;
    QWidget* changeRow_;
    QHBoxLayout* changes_;
};

}  // namespace drevon::app
