#pragma once
// The health overview's telemetry cards of the selected drive, each shown only when its data exist.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class DriveTelemetryCardsView : public QWidget {
public:
    explicit DriveTelemetryCardsView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
