#pragma once
// The menu bar's popover: a glance at up to six drives (each opens in the studio; external ones can be ejected),
// refresh and audit, and the way into the studio or out of the program. Made afresh for every opening; follows
// the view model while shown. Its size hint is the height its rows need, so one drive leaves no empty glass.

#include <functional>

#include "VyraKit/Design/VyraGroundBackground.hpp"

class QAbstractButton;
class QScrollArea;

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartLineLabel;

class MenuBarSmartPopoverView : public vyra::VyraGroundBackground {
public:
    MenuBarSmartPopoverView(RedidIvuzuvViewModel& viewModel, std::function<void()> onOpenStudio,
                            QWidget* parent = nullptr);

    QAbstractButton* auditButton() const { return audit_; }
    QAbstractButton* refreshButton() const { return refresh_; }
    QAbstractButton* openStudioButton() const { return openStudio_; }
    QAbstractButton* quitButton() const { return quit_; }
    QScrollArea* driveList() const { return list_; }
    // "Scanning drives…", shown while there are no drives.
    SmartLineLabel* placeholder() const { return placeholder_; }

    // Called when the rows were made anew, so the popover can follow the height they ask for.
    std::function<void()> onContentHeightChange;

private:
    void rebuildRows();
    void refreshTexts();

    RedidIvuzuvViewModel& viewModel_;
    std::function<void()> onOpenStudio_;
    QAbstractButton* audit_;
    QAbstractButton* refresh_;
    QAbstractButton* openStudio_;
    QAbstractButton* quit_;
    QScrollArea* list_;
    QWidget* rows_;
    SmartLineLabel* placeholder_;
};

}  // namespace drevon::app
