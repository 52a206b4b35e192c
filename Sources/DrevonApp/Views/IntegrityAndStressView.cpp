#include "DrevonApp/Views/IntegrityAndStressView.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

IntegrityAndStressView::IntegrityAndStressView(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel) {}

}  // namespace drevon::app
