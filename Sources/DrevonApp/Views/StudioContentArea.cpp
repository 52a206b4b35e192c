/*
 * Keeps one tab view in a zero-margin column and floats the toast banner above it. The view model
 * drives both: its signals lead to showActiveTab() and refreshToast(), which read the current
 * state back from it. The banner is a child widget outside the layout, so placeToast() has to
 * position it by hand after a resize, a new message or a language change. The banner's own
 * dismissal goes back through the view model.
 */
#include "DrevonApp/Views/StudioContentArea.hpp"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/DriveHealthOverviewView.hpp"
#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"
#include "DrevonApp/Views/IntegrityAndStressView.hpp"
#include "DrevonApp/Views/StudioToastBanner.hpp"
#include "DrevonApp/Views/SurfaceScanView.hpp"

namespace drevon::app {

namespace {

constexpr int toastTopPadding = 12;
constexpr int toastSidePadding = 20;
constexpr int toastSlideMilliseconds = 200;

QWidget* makeTabView(DrevonTab tab, RedidIvuzuvViewModel& viewModel) {
    switch (tab) {
        case DrevonTab::healthOverview: return new DriveHealthOverviewView(viewModel);
        case DrevonTab::surfaceScan: return new SurfaceScanView(viewModel);
        case DrevonTab::integrityAndStress: return new IntegrityAndStressView(viewModel);
        case DrevonTab::historyAndReports: return new HistoryAndReportsView(viewModel);
        // Settings leaves the switch for the shared return below, so a value outside the listed
        // tabs also yields a view and never a null pointer.
        case DrevonTab::settings: break;
    }
    return new SmartSettingsView(viewModel);
}

}  // namespace

StudioContentArea::StudioContentArea(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The banner and its animation must exist before the first showActiveTab() and refreshToast()
    // at the end, which use them without a null check.
    toast_ = new StudioToastBanner([this] { viewModel_.dismissToast(); }, this);
    toast_->hide();
    toastSlide_ = new QPropertyAnimation(toast_, "pos", this);
    toastSlide_->setDuration(toastSlideMilliseconds);
    toastSlide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(&viewModel_, &RedidIvuzuvViewModel::activeTabChanged, this, [this] { showActiveTab(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::toastChanged, this, [this] { refreshToast(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] { placeToast(); });
    // The signals only report later changes, so the state the view model already has is drawn once
    // here.
    showActiveTab();
    refreshToast();
}

void StudioContentArea::showActiveTab() {
    const auto tab = viewModel_.activeTab();
    // The null check matters on the first call: shownTab_ starts as healthOverview, and comparing
    // tabs alone would return without building that view.
    if (tabView_ && tab == shownTab_) return;
    if (tabView_) {
        // A control of the old tab may have asked for the switch: the old view goes once that call is over.
        tabView_->hide();
        // Deletion waits for the event loop, so the old view leaves the column now and does not
        // share it with the new one.
        layout()->removeWidget(tabView_);
        tabView_->deleteLater();
    }
    shownTab_ = tab;
    tabView_ = makeTabView(tab, viewModel_);
    layout()->addWidget(tabView_);
    // A newly added child is stacked above its siblings and would cover the banner.
    toast_->raise();
}

void StudioContentArea::refreshToast() {
    const auto& message = viewModel_.toastMessage();
    // This must be read before setVisible() changes it. isHidden() reports the banner's own flag,
    // even while the window itself is not yet shown.
    const bool appears = message && toast_->isHidden();
    toast_->setVisible(message.has_value());
    if (!message) {
        toastSlide_->stop();
        return;
    }
    toast_->setMessage(QString::fromStdString(*message), viewModel_.toastTone());
    placeToast();
    toast_->raise();
    // Only a banner that was hidden slides in; a message replacing another changes in place.
    // placeToast() has just set the resting position, which serves as the end value, and the start
    // puts the banner's lower edge at the top of the area.
    if (appears && isVisible()) {
        toastSlide_->setStartValue(QPoint(toast_->x(), -toast_->height()));
        toastSlide_->setEndValue(toast_->pos());
        toastSlide_->start();
    }
}

void StudioContentArea::placeToast() {
    // A running slide would keep moving the banner towards its old end position and undo the new
    // geometry.
    toastSlide_->stop();
    // The banner may use the width less 20 points on each side and is then centred: in an area 800
    // wide, a banner 300 wide is shifted by 250.
    const auto size = toast_->preferredSize(width() - 2 * toastSidePadding);
    toast_->setGeometry(QRect(StudioToastBanner::positionFor(QPoint(0, toastTopPadding)), size)
                            .translated((width() - size.width()) / 2, 0));
}

void StudioContentArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToast();
}

}  // namespace drevon::app
