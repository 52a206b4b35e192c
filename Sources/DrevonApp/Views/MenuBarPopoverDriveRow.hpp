#pragma once
// One drive of the menu bar's popover: the row opens the drive in the studio; its eject button, shown only for
// external data drives, ejects it without opening anything.

#include <functional>

#include <QWidget>

#include "DrevonApp/Views/MenuBarPopoverPresentation.hpp"

class QAbstractButton;

namespace drevon::app {

class MenuBarPopoverDriveRow : public QWidget {
public:
    MenuBarPopoverDriveRow(const PopoverDriveRow& row, std::function<void()> onOpen, std::function<void()> onEject,
                           QWidget* parent = nullptr);

    QAbstractButton* openButton() const { return open_; }
    // None for a drive that is not offered for ejecting.
    QAbstractButton* ejectButton() const { return eject_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* open_;
    QAbstractButton* eject_ = nullptr;
};

}  // namespace drevon::app
