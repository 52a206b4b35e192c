#pragma once
// The surface scan tab.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class SurfaceScanView : public QWidget {
public:
    explicit SurfaceScanView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
