#pragma once
// The integrity tab's speed and thermal stress benchmark.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class ThermalStressCard : public QWidget {
public:
    explicit ThermalStressCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
