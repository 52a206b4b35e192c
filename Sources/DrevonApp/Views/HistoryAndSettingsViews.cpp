#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

HistoryAndReportsView::HistoryAndReportsView(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel) {}

SmartSettingsView::SmartSettingsView(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel) {}

}  // namespace drevon::app
