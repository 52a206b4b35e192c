#include "DrevonApp/Views/IntegrityProfilerCards.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

RandomSeekProfilerCard::RandomSeekProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel) {}

SustainedCacheProfilerCard::SustainedCacheProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel) {}

}  // namespace drevon::app
