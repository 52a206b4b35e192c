#include "DrevonApp/Views/DriveTelemetryCardsView.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

DriveTelemetryCardsView::DriveTelemetryCardsView(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel) {}

}  // namespace drevon::app
