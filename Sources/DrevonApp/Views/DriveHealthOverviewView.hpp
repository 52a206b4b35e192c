#pragma once
// The health overview tab: the dashboard of the selected drive.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class DriveHealthOverviewView : public QWidget {
public:
    explicit DriveHealthOverviewView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
