#pragma once
// The first result card of the surface tab: the target with the scan's state or verdict, its progress and
// figures and the two map exports; the progress bar (or a box while the target is opened); the latency map with
// the inspector of the clicked block; the blocks per latency tier, their histogram and the comparison with the
// drive's previous scan. Follows the view model's summary in place.

#include <QWidget>

#include <array>
#include <optional>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;
class QVBoxLayout;

namespace vyra {
class VyraButton;
}  // namespace vyra

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartLineLabel;
class SmartProgressLine;
class SurfaceCapsuleBadge;
class SurfaceComparisonStrip;
class SurfaceHeatMap;
class SurfaceLatencyHistogram;
class SurfaceTierBadge;

class SurfaceHeatMapCard : public QWidget {
public:
    explicit SurfaceHeatMapCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    // Shows the view model's summary; nothing without one.
    void refresh();

    SurfaceHeatMap* heatMap() const { return heatMap_; }
    vyra::VyraButton* csvButton() const { return csvButton_; }
    vyra::VyraButton* mapfileButton() const { return mapfileButton_; }

private:
    QWidget* makeHeader();
    void showHeader(const SurfaceScanSummary& summary);
    void showProgress(const SurfaceScanSummary& summary);
    void showInspector(const SurfaceScanSummary& summary);
    void showStatistics(const SurfaceScanSummary& summary);

    RedidIvuzuvViewModel& viewModel_;
    SmartLineLabel* title_;
    SurfaceCapsuleBadge* stateBadge_;
    QLabel* status_;
    QLabel* progressFigures_;
    vyra::VyraButton* csvButton_;
    vyra::VyraButton* mapfileButton_;
    QLabel* figures_;
    QLabel* zoneSpeed_;
    QLabel* readLine_;
    QLabel* eta_;
    QVBoxLayout* preparing_;
    std::optional<std::string> preparingSubtitle_;
    QWidget* progress_;
    SmartProgressLine* progressBar_;
    SmartLineLabel* currentItem_;
    SurfaceHeatMap* heatMap_;
    QVBoxLayout* inspector_;
    std::optional<SurfaceBlockSample> inspected_;
    vyra::VyraLanguage inspectedLanguage_ = vyra::VyraLanguage::en;
    QLabel* tip_;
    std::array<SurfaceTierBadge*, 6> badges_{};
    QLabel* histogramTitle_;
    SurfaceLatencyHistogram* histogram_;
    SurfaceComparisonStrip* comparison_;
};

}  // namespace drevon::app
