/*
 * Builds the tab's column of cards once and from then on only updates or hides them. View model
 * signals drive two refresh paths: one for the controls card and the error banner, one for the
 * explainer and the result cards. Both read their state from the view model when they run, so the
 * signals carry nothing and may arrive in any order. The optional surface summary decides whether
 * the explainer or the results are visible.
 */
#include "DrevonApp/Views/SurfaceScanView.hpp"

#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveDriveContextBar.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartGlassScrollArea.hpp"
#include "DrevonApp/Views/SurfaceControlsCard.hpp"
#include "DrevonApp/Views/SurfaceErrorBanner.hpp"
#include "DrevonApp/Views/SurfaceHeatMapCard.hpp"
#include "DrevonApp/Views/SurfaceReadyExplainer.hpp"
#include "DrevonApp/Views/SurfaceSectorLogCard.hpp"
#include "DrevonApp/Views/SurfaceThroughputCard.hpp"

namespace drevon::app {

namespace {

constexpr int sectionSpacing = 16;
constexpr int margin = 20;

}  // namespace

// Members are initialised in the order the header declares them, so `explainer_` must stay
// declared before `explainerCard_`, which wraps it. The widgets start without a parent and get one
// as they enter the cards and layouts below.
SurfaceScanView::SurfaceScanView(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      controls_(new SurfaceControlsCard(viewModel)),
      errorBanner_(new SurfaceErrorBanner),
      explainer_(new SurfaceReadyExplainer),
      explainerCard_(new SmartGlassCard(24, explainer_)),
      results_(new QWidget),
      heatMap_(new SurfaceHeatMapCard(viewModel)),
      throughput_(new SurfaceThroughputCard),
      sectorLog_(new SurfaceSectorLogCard(viewModel)) {
    auto* resultColumn = new QVBoxLayout(results_);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(sectionSpacing);
    resultColumn->addWidget(new SmartGlassCard(16, heatMap_));
    resultColumn->addWidget(new SmartGlassCard(16, throughput_));
    resultColumn->addWidget(new SmartGlassCard(16, sectorLog_));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(sectionSpacing);
    column->addWidget(new ActiveDriveContextBar(viewModel));
    column->addWidget(new SmartGlassCard(16, controls_));
    column->addWidget(errorBanner_);
    column->addWidget(explainerCard_);
    column->addWidget(results_);
    column->addStretch(1);

    scrollingTabContent(this, content);

    // The signals in a braced list must share one member pointer type, or the loop does not
    // compile. With `this` as context, Qt drops the connections when the view is destroyed.
    for (const auto signal : {&RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::surfaceModeChanged,
                              &RedidIvuzuvViewModel::surfaceRangeChanged, &RedidIvuzuvViewModel::surfaceTargetChanged,
                              &RedidIvuzuvViewModel::surfaceScansChanged, &RedidIvuzuvViewModel::surfaceStateChanged,
                              &RedidIvuzuvViewModel::selectionChanged, &RedidIvuzuvViewModel::drivesChanged}) {
        connect(&viewModel_, signal, this, [this] { refreshControls(); });
    }
    // Progress is listed only here, so a running scan's ticks do not refresh the controls. Signals
    // found in both lists, such as a language change, run both refreshes.
    for (const auto signal : {&RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::surfaceProgressChanged,
                              &RedidIvuzuvViewModel::surfaceScansChanged, &RedidIvuzuvViewModel::surfaceStateChanged,
                              &RedidIvuzuvViewModel::selectionChanged, &RedidIvuzuvViewModel::historyChanged,
                              &RedidIvuzuvViewModel::blockReVerifyChanged}) {
        connect(&viewModel_, signal, this, [this] { refreshResults(); });
    }
    // Signals report changes only, so the state already present at construction is read once here.
    refreshControls();
    refreshResults();
}

QWidget* SurfaceScanView::explainerCard() const { return explainerCard_; }

void SurfaceScanView::refreshControls() {
    controls_->refresh();
    const auto error = viewModel_.surfaceErrorText();
    // The text is set before the banner is shown; without an error the old text stays in the
    // hidden banner.
    if (error) errorBanner_->setMessage(*error);
    errorBanner_->setVisible(error.has_value());
}

void SurfaceScanView::refreshResults() {
    const auto& summary = viewModel_.surfaceSummary();
    explainer_->setLanguage(viewModel_.language());
    explainerCard_->setVisible(!summary);
    results_->setVisible(summary.has_value());
    // Past this point the summary is dereferenced. Without one the cards keep their former
    // content, hidden by the line above.
    if (!summary) return;
    heatMap_->refresh();
    throughput_->showSummary(*summary, viewModel_.language());
    sectorLog_->refresh();
}

}  // namespace drevon::app
