#pragma once
// The studio's content beside the sidebar: the view of the active tab, and over its top the toast while the view
// model has one, sliding in from the top edge when it appears. Only the active tab's view exists; switching tabs
// replaces it.

#include <QWidget>

class QPropertyAnimation;

#include "DrevonCore/Models/DriveReportEnumerations.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;
class StudioToastBanner;

class StudioContentArea : public QWidget {
public:
    explicit StudioContentArea(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    QWidget* activeTabView() const { return tabView_; }
    DrevonTab shownTab() const { return shownTab_; }
    StudioToastBanner* toastBanner() const { return toast_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showActiveTab();
    void refreshToast();
    void placeToast();

    RedidIvuzuvViewModel& viewModel_;
    QWidget* tabView_ = nullptr;
    DrevonTab shownTab_ = DrevonTab::healthOverview;
    StudioToastBanner* toast_;
    QPropertyAnimation* toastSlide_;
};

}  // namespace drevon::app
