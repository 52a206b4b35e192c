#include "DrevonApp/Views/SurfaceScanView.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

SurfaceScanView::SurfaceScanView(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel) {}

}  // namespace drevon::app
