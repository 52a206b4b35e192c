#pragma once
// The integrity and stress tab: the test bench of the selected drive and volume.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class IntegrityAndStressView : public QWidget {
public:
    explicit IntegrityAndStressView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
