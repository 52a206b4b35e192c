#pragma once
// The program's item in the desktop's tray: the emblem with the fleet summary painted in and repeated in the
// tooltip, and the popover it opens and closes with a click. Where the desktop has no tray, the studio window
// opens instead, so the program is never without a way in; a tray that comes later takes the item then, and when
// it goes the window opens. Reads the view model; never changes it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "DrevonApp/App/ShellPlatform.hpp"
#include "DrevonApp/App/TrayPresence.hpp"
#include "DrevonApp/Views/MenuBarSmartPopoverView.hpp"

class QSystemTrayIcon;

namespace vyra {
class VyraFloatingPanelController;
}

namespace drevon::app {

class MenuBarSmartController final : public QObject, public MenuBarHost {
public:
    MenuBarSmartController(RedidIvuzuvViewModel& viewModel, std::function<void()> onOpenStudio,
                           std::unique_ptr<TrayPresence> trayPresence);
    ~MenuBarSmartController() override;

    void tearDown() override;
    bool hasTrayIcon() const override { return tray_ != nullptr; }
    void setTrayChangeHandler(std::function<void()> handler) override { onTrayChange_ = std::move(handler); }

    // Opens the popover, or closes it when it is open; `activationPoint` is where the tray icon was clicked, on the
    // screen.
    void togglePopover(std::optional<QPoint> activationPoint = std::nullopt);
    bool isPopoverShown() const;
    // The popover's content while it is shown; null otherwise.
    MenuBarSmartPopoverView* popoverView() const { return popoverView_; }
    // The summary beside the emblem (" 64% · 52°"); empty for the emblem alone.
    const std::string& title() const { return title_; }
    // None without a tray or after tearDown.
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }

private:
    // Puts the item into the tray that just came, or, the tray gone, opens the studio in its place.
    void followTray(bool available);
    void makeTrayIcon();
    void observeTelemetry();
    void updateTitle();
    void closePopover();
    void releasePopoverView();
    // Sizes the shown popover to its content, at most the popover's full size, hanging from where it was opened.
    void placePopover();

    RedidIvuzuvViewModel& viewModel_;
    std::function<void()> onOpenStudio_;
    std::function<void()> onTrayChange_;
    std::unique_ptr<TrayPresence> trayPresence_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<vyra::VyraFloatingPanelController> popover_;
    QPointer<MenuBarSmartPopoverView> popoverView_;
    // Where the shown popover was opened from.
    QRect popoverTrayIcon_;
    std::optional<QPoint> popoverActivationPoint_;
    QElapsedTimer sinceDismissal_;
    std::string title_;
    bool isTornDown_ = false;
};

}  // namespace drevon::app
