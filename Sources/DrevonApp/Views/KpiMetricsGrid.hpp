#pragma once
// The selected drive's eight KPI tiles in as many columns as fit, each at least 165 points wide.

#include <vector>

#include "DrevonApp/Views/KpiMetricsPresentation.hpp"
#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SectionSlot.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class KpiMetricsGrid : public SectionSlot {
public:
    explicit KpiMetricsGrid(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    // None without a selected drive.
    PresentedValue<std::optional<std::vector<KpiTile>>> presented_;
};

}  // namespace drevon::app
