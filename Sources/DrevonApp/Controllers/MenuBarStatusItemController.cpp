#include "DrevonApp/Controllers/MenuBarStatusItemController.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include "DrevonApp/Controllers/MenuBarPopoverPlacement.hpp"
#include "DrevonApp/Controllers/MenuBarStatusIcon.hpp"
#include "DrevonApp/Controllers/MenuBarStatusTooltip.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/MenuBarSmartPopoverView.hpp"
#include "VyraKit/Design/VyraFloatingPanel.hpp"

namespace drevon::app {

namespace {

// A click on the tray icon takes the focus from the popover, which closes it before the click arrives: a click
// this soon after is the one that closed it.
constexpr qint64 closingClickMilliseconds = 300;

// The screen of the icon, else of the click, else the first one.
QRect screenAround(const QRect& trayIcon, std::optional<QPoint> activationPoint) {
    const auto at = trayIcon.isEmpty() ? activationPoint : std::optional(trayIcon.center());
    auto* screen = at ? QGuiApplication::screenAt(*at) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), popoverSize);
}

}  // namespace

MenuBarSmartController::MenuBarSmartController(RedidIvuzuvViewModel& viewModel, std::function<void()> onOpenStudio,
                                               std::unique_ptr<TrayPresence> trayPresence)
    : viewModel_(viewModel), onOpenStudio_(std::move(onOpenStudio)), trayPresence_(std::move(trayPresence)) {
    popover_ = std::make_unique<vyra::VyraFloatingPanelController>(popoverSize, true, [this] {
        sinceDismissal_.start();
        releasePopoverView();
    });
    if (trayPresence_->isAvailable()) {
        makeTrayIcon();
    } else {
        QTimer::singleShot(0, this, [this] {
            if (!isTornDown_ && !tray_) onOpenStudio_();
        });
    }
    connect(trayPresence_.get(), &TrayPresence::availabilityChanged, this, [this](bool available) {
        followTray(available);
    });
    observeTelemetry();
    if (tray_) tray_->show();
}

MenuBarSmartController::~MenuBarSmartController() { tearDown(); }

void MenuBarSmartController::makeTrayIcon() {
    tray_ = std::make_unique<QSystemTrayIcon>();
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A tray that hides its icon's place still has the pointer where the icon was clicked.
        if (reason == QSystemTrayIcon::Trigger) togglePopover(QCursor::pos());
    });
}

void MenuBarSmartController::followTray(bool available) {
    if (isTornDown_ || available == hasTrayIcon()) return;
    if (available) {
        makeTrayIcon();
        updateTitle();
        tray_->show();
    } else {
        closePopover();
        tray_->hide();
        tray_.reset();
        onOpenStudio_();
    }
    if (onTrayChange_) onTrayChange_();
}

void MenuBarSmartController::observeTelemetry() {
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::surfaceScansChanged,
                              &RedidIvuzuvViewModel::surfaceProgressChanged, &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { updateTitle(); });
    }
    updateTitle();
}

void MenuBarSmartController::updateTitle() {
    auto title = menuBarStatusTitle(menuBarFleetState(viewModel_));
    const bool changed = title != title_;
    title_ = std::move(title);
    if (!tray_) return;
    if (changed || tray_->icon().isNull()) tray_->setIcon(menuBarStatusIcon(title_));
    const auto tooltip = QString::fromStdString(menuBarTooltip(title_, menuBarWorstDriveText(viewModel_)));
    if (tray_->toolTip() != tooltip) tray_->setToolTip(tooltip);
}

bool MenuBarSmartController::isPopoverShown() const { return popover_ && popover_->isVisible(); }

void MenuBarSmartController::togglePopover(std::optional<QPoint> activationPoint) {
    if (isTornDown_) return;
    if (isPopoverShown()) {
        closePopover();
        return;
    }
    if (sinceDismissal_.isValid() && sinceDismissal_.elapsed() < closingClickMilliseconds) {
        sinceDismissal_.invalidate();
        return;
    }
    popoverTrayIcon_ = tray_ ? tray_->geometry() : QRect();
    popoverActivationPoint_ = activationPoint;
    auto* view = new MenuBarSmartPopoverView(viewModel_, [this] {
        closePopover();
        onOpenStudio_();
    });
    popoverView_ = view;
    const QSize size = popoverSizeFor(view->sizeHint().height());
    const auto topLeft =
        popoverTopLeft(popoverTrayIcon_, activationPoint, screenAround(popoverTrayIcon_, activationPoint), size);
    popover_->setSize(size);
    // The panel puts its bottom-left corner on the anchor's.
    popover_->show(false, QRect(topLeft, QSize(0, size.height())), [view] { return view; });
    // Drives that come or go while it is open change what it holds.
    view->onContentHeightChange = [this] { placePopover(); };
}

void MenuBarSmartController::placePopover() {
    if (!isPopoverShown() || !popoverView_) return;
    // The panel's least height follows its content only once their layouts have taken in the new rows.
    popoverView_->layout()->activate();
    popover_->panel()->layout()->activate();
    const QSize size = popoverSizeFor(popoverView_->sizeHint().height());
    const auto topLeft = popoverTopLeft(popoverTrayIcon_, popoverActivationPoint_,
                                        screenAround(popoverTrayIcon_, popoverActivationPoint_), size);
    popover_->setSize(size);
    popover_->panel()->setGeometry(QRect(topLeft, size));
}

void MenuBarSmartController::closePopover() {
    if (isPopoverShown()) popover_->hide();
    sinceDismissal_.invalidate();
}

void MenuBarSmartController::releasePopoverView() {
    // The view may be running the action that closed it: it goes once that action is over.
    if (popoverView_) popoverView_->deleteLater();
    popoverView_ = nullptr;
}

void MenuBarSmartController::tearDown() {
    if (isTornDown_) return;
    isTornDown_ = true;
    disconnect(&viewModel_, nullptr, this, nullptr);
    closePopover();
    releasePopoverView();
    popover_.reset();
    if (tray_) tray_->hide();
    tray_.reset();
    trayPresence_.reset();
}

}  // namespace drevon::app
