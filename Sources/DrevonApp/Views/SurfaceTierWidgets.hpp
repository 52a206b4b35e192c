#pragma once
// The latency tiers of a surface scan at a glance: a badge of one tier with its count, and the histogram bar
// that shares its width among the tiers by their counts.

#include <QWidget>

#include <cstdint>
#include <vector>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SurfaceChartPresentation.hpp"

class QLabel;

namespace drevon::app {

class SurfaceTierBadge : public SmartPlate {
public:
    explicit SurfaceTierBadge(SurfaceLatencyTier tier, QWidget* parent = nullptr);

    void setCount(std::int64_t count, vyra::VyraLanguage language);

private:
    SurfaceLatencyTier tier_;
    QLabel* label_;
    QLabel* count_;
};

class SurfaceLatencyHistogram : public QWidget {
public:
    explicit SurfaceLatencyHistogram(QWidget* parent = nullptr);

    void setCounts(std::vector<SurfaceTierCount> counts, std::int64_t completedCells);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SurfaceTierCount> counts_;
    std::int64_t completedCells_ = 0;
};

}  // namespace drevon::app
