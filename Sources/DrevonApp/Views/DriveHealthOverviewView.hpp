#pragma once
// The health overview tab: the dashboard of the selected drive in a scrolling column, a placeholder while the
// first refresh runs, and an empty state when no drive was found. Each section follows the view model itself.

#include <QWidget>

class QScrollArea;

namespace drevon::app {

class HealthEmptyState;
class HealthLoadingSkeleton;
class RedidIvuzuvViewModel;

class DriveHealthOverviewView : public QWidget {
public:
    explicit DriveHealthOverviewView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* dashboard() const { return dashboard_; }
    HealthLoadingSkeleton* loadingSkeleton() const { return skeleton_; }
    HealthEmptyState* emptyState() const { return empty_; }

private:
    void showState();

    RedidIvuzuvViewModel& viewModel_;
    QScrollArea* scroll_;
    HealthLoadingSkeleton* skeleton_;
    HealthEmptyState* empty_;
    QWidget* dashboard_;
};

}  // namespace drevon::app
