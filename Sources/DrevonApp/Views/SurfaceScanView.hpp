#pragma once
// The surface scan tab: the drive strip, the controls card, the error banner while there is an error, then the
// result cards of the current or last scan (latency map and statistics, throughput curve, sector log), or an
// explainer before the first scan, in a vertical scroll area. Follows the view model in place.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartGlassCard;
class SurfaceControlsCard;
class SurfaceErrorBanner;
class SurfaceHeatMapCard;
class SurfaceReadyExplainer;
class SurfaceSectorLogCard;
class SurfaceThroughputCard;

class SurfaceScanView : public QWidget {
public:
    explicit SurfaceScanView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    SurfaceControlsCard* controls() const { return controls_; }
    SurfaceErrorBanner* errorBanner() const { return errorBanner_; }
    SurfaceHeatMapCard* heatMapCard() const { return heatMap_; }
    SurfaceSectorLogCard* sectorLog() const { return sectorLog_; }
    // The explainer's card, shown only before the first scan.
    QWidget* explainerCard() const;
    // The cards of a scan's result, shown only with a summary.
    QWidget* resultCards() const { return results_; }

private:
    void refreshControls();
    void refreshResults();

    RedidIvuzuvViewModel& viewModel_;
    SurfaceControlsCard* controls_;
    SurfaceErrorBanner* errorBanner_;
    SurfaceReadyExplainer* explainer_;
    SmartGlassCard* explainerCard_;
    QWidget* results_;
    SurfaceHeatMapCard* heatMap_;
    SurfaceThroughputCard* throughput_;
    SurfaceSectorLogCard* sectorLog_;
};

}  // namespace drevon::app
