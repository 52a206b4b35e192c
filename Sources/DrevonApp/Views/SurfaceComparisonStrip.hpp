#pragma once
// The strip comparing the drive's latest scan with the one before it: symbol, title and the four changes, and
// a STABLE or WORSENING capsule, all in one colour.

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SurfaceChartPresentation.hpp"

class QLabel;

namespace drevon::app {

class SmartSymbolView;
class SurfaceCapsuleBadge;

class SurfaceComparisonStrip : public SmartPlate {
public:
    explicit SurfaceComparisonStrip(QWidget* parent = nullptr);

    void setDiff(const SurfaceScanDiff& diff, vyra::VyraLanguage language);

private:
    SmartSymbolView* symbol_;
    QLabel* title_;
    std::vector<QLabel*> figures_;
    SurfaceCapsuleBadge* verdict_;
};

}  // namespace drevon::app
