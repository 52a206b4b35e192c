/*
 * Builds the health tab once and afterwards only switches which of three widgets in its column is
 * visible: the loading skeleton, the dashboard or the empty state. The dashboard's sections are
 * all created up front and given the view model. Changes to the drives or to the loading flag lead
 * to showState, which works the state out afresh.
 */
#include "DrevonApp/Views/DriveHealthOverviewView.hpp"

#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/DriveLabelEditorCard.hpp"
#include "DrevonApp/Views/DriveTelemetryCardsView.hpp"
#include "DrevonApp/Views/EarlyFailureBanner.hpp"
#include "DrevonApp/Views/EjectBlockersCard.hpp"
#include "DrevonApp/Views/HealthEmptyState.hpp"
#include "DrevonApp/Views/HealthHeroHeaderCard.hpp"
#include "DrevonApp/Views/HealthLoadingSkeleton.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/KpiMetricsGrid.hpp"
#include "DrevonApp/Views/RecommendationsCard.hpp"
#include "DrevonApp/Views/SmartAttributesSection.hpp"
#include "DrevonApp/Views/SmartGlassScrollArea.hpp"
#include "DrevonApp/Views/UsbBridgeGuidanceCard.hpp"

namespace drevon::app {

namespace {

constexpr int sectionSpacing = 16;
constexpr int tabPadding = 20;

// Creating the layout with an owner installs it there, so widgets added later become the owner's
// children.
QVBoxLayout* column(QWidget* owner, int margin) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(sectionSpacing);
    return layout;
}

}  // namespace

// The three state widgets start without a parent and get one when they join the content's column.
// scroll_ is not set until the body runs, so nothing before that may use it.
DriveHealthOverviewView::DriveHealthOverviewView(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      skeleton_(new HealthLoadingSkeleton),
      empty_(new HealthEmptyState(viewModel)),
      dashboard_(new QWidget) {
    // No margin here, because the surrounding column already pads the tab; a second one would
    // indent the dashboard further than the other two states.
    auto* sections = column(dashboard_, 0);
    sections->addWidget(new HealthHeroHeaderCard(viewModel_));
    sections->addWidget(new EjectBlockersCard(viewModel_));
    sections->addWidget(new DriveLabelEditorCard(viewModel_));
    sections->addWidget(new EarlyFailureBanner(viewModel_));
    sections->addWidget(new UsbBridgeGuidanceCard(viewModel_));
    sections->addWidget(new KpiMetricsGrid(viewModel_));
    sections->addWidget(new DriveTelemetryCardsView(viewModel_));
    sections->addWidget(new RecommendationsCard(viewModel_));
    sections->addWidget(new SmartAttributesSection(viewModel_));

    auto* content = new QWidget;
    auto* tab = column(content, tabPadding);
    tab->addWidget(skeleton_);
    tab->addWidget(dashboard_);
    tab->addWidget(empty_);
    // Takes up the spare height, so a short state stays at the top of the tab.
    tab->addStretch(1);

    scroll_ = scrollingTabContent(this, content);

    // Both signals are needed, since the state depends on the drive list and on the loading flag,
    // and either can change alone.
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::loadingDrivesChanged}) {
        connect(&viewModel_, signal, this, [this] { showState(); });
    }
    // Sets the starting state without waiting for a signal. It has to follow the building of the
    // column: a widget made visible without a parent would open as a window of its own.
    showState();
}

// Each widget is compared with the one computed state, so no two of them are left visible
// together.
void DriveHealthOverviewView::showState() {
    const auto state = healthOverviewState(viewModel_.isLoadingDrives(), !viewModel_.driveReports().empty());
    skeleton_->setVisible(state == HealthOverviewState::loadingSkeleton);
    dashboard_->setVisible(state == HealthOverviewState::dashboard);
    empty_->setVisible(state == HealthOverviewState::empty);
}

}  // namespace drevon::app
