/*
 * Carries the studio through launch, tray changes and shutdown around a single view model. The
 * launch builds the menu, window and tray controllers, connects their callbacks, starts the
 * observers and then posts the first drive refresh; applicationWillTerminate takes the
 * registrations down again, and the destructor runs it too. Callbacks share the lifetime_ object,
 * whose pointer the destructor clears. Whether a tray icon shows decides both if closing the
 * window ends the program and if the taskbar entry may be hidden.
 */
#include "DrevonApp/App/DrevonAppDelegate.hpp"

#include <utility>

#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "HostPlatform/Bundle.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

namespace drevon::app {

namespace {

// control-option-shift-S; key code 1 is the S key.
const vyra::VyraHotkeyDescriptor studioHotkey{
    .keyCode = 1,
    .carbonModifiers = vyra::VyraHotkeyDescriptor::controlModifier | vyra::VyraHotkeyDescriptor::optionModifier |
                       vyra::VyraHotkeyDescriptor::shiftModifier,
};

}  // namespace

// logger_ is declared before viewModel_, so it takes its copy of the logger before the services
// are moved into the view model.
DrevonAppDelegate::DrevonAppDelegate(Scheduler& scheduler, StudioServices services, ShellPlatform& platform)
    : scheduler_(scheduler),
      platform_(platform),
      logger_(services.logger),
      viewModel_(std::make_unique<RedidIvuzuvViewModel>(scheduler, std::move(services))),
      lifetime_(std::make_shared<Lifetime>(Lifetime{this})) {}

// The pointer is cleared first, so callbacks that fire during the teardown already do nothing.
// Expiry alone would not be enough, because the posted first refresh holds lifetime_ strongly.
DrevonAppDelegate::~DrevonAppDelegate() {
    lifetime_->delegate = nullptr;
    applicationWillTerminate();
}

std::function<void()> DrevonAppDelegate::weakly(std::function<void(DrevonAppDelegate&)> action) const {
    return [weak = std::weak_ptr(lifetime_), action = std::move(action)] {
        if (const auto alive = weak.lock(); alive && alive->delegate) action(*alive->delegate);
    };
}

void DrevonAppDelegate::applicationDidFinishLaunching() {
    const auto version = vyra::VyraAppVersion::current(host::Bundle::main(), "1.0.0", "100");
    logger_->log(vyra::VyraLogLevel::info, "lifecycle", "Drevon " + version.detailedDisplay() + " launched");
    setupMainMenu();
    // No window controller exists yet, so this sets just the activation policy; followTray below
    // settles the taskbar entry.
    applyHideDockIcon(viewModel_->settings().hideDockIcon);
    studioWindowController_ = platform_.makeStudioWindowController(*viewModel_);
    menuBarController_ =
        platform_.makeMenuBarController(*viewModel_, weakly([](DrevonAppDelegate& self) { self.openStudioWindow(); }));
    menuBarController_->setTrayChangeHandler(weakly([](DrevonAppDelegate& self) { self.followTray(); }));
    // Sets the starting state, as the handler reports later changes. It uses the window controller
    // unchecked, so that must have been made before.
    followTray();
    // With the delegate gone or a tray icon showing, the handler returns true at once. Without a
    // tray icon, the result of the termination request is returned instead.
    studioWindowController_->setCloseRequestHandler([weak = std::weak_ptr(lifetime_)] {
        const auto alive = weak.lock();
        if (!alive || !alive->delegate || !alive->delegate->applicationShouldTerminateAfterLastWindowClosed()) {
            return true;
        }
        return alive->delegate->platform_.requestTermination();
    });
    viewModel_->onHideDockIconChanged = [weak = std::weak_ptr(lifetime_)](bool hide) {
        if (const auto alive = weak.lock(); alive && alive->delegate) alive->delegate->applyHideDockIcon(hide);
    };
    viewModel_->onOpenStudioRequested = weakly([](DrevonAppDelegate& self) { self.openStudioWindow(); });
    platform_.registerHotkey(studioHotkey, weakly([](DrevonAppDelegate& self) { self.openStudioWindow(); }));
    registerWorkspaceObservers();
    startDiskPresenceMonitor();
    if (!viewModel_->settings().startInMenuBarOnly) openStudioWindow();
    scheduler_.post([this, alive = lifetime_] {
        if (alive->delegate) viewModel_->refreshAllDrives();
    });
}

void DrevonAppDelegate::applicationWillTerminate() {
    // The flag is set before any step runs, so a nested or second call, such as the one from the
    // destructor after a normal quit, returns here.
    if (std::exchange(terminated_, true)) return;
    platform_.unregisterAllHotkeys();
    // The monitor and the menu bar controller are null if the launch never ran, and the destructor
    // comes through here even then.
    if (diskPresenceMonitor_) diskPresenceMonitor_->stop();
    diskPresenceMonitor_.reset();
    viewModel_->cancelAllWork();
    for (const auto token : workspaceObservers_) platform_.workspaceEvents().removeObserver(token);
    workspaceObservers_.clear();
    if (menuBarController_) menuBarController_->tearDown();
}

bool DrevonAppDelegate::hasTrayIcon() const { return menuBarController_ && menuBarController_->hasTrayIcon(); }

bool DrevonAppDelegate::applicationShouldTerminateAfterLastWindowClosed() const { return !hasTrayIcon(); }

void DrevonAppDelegate::followTray() {
    viewModel_->setTrayIconShown(hasTrayIcon());
    // If the setting is on and the tray vanishes, the second condition turns false and the taskbar
    // entry returns, although the setting itself is unchanged.
    studioWindowController_->setTaskbarEntryHidden(viewModel_->settings().hideDockIcon && hasTrayIcon());
}

void DrevonAppDelegate::applyHideDockIcon(bool hide) {
    platform_.setActivationPolicy(hide ? ActivationPolicy::accessory : ActivationPolicy::regular);
    // Uses the value passed in, not the stored setting, so it does not depend on which of the two
    // is updated first.
    if (studioWindowController_) studioWindowController_->setTaskbarEntryHidden(hide && hasTrayIcon());
}

bool DrevonAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    static_cast<void>(hasVisibleWindows);  // the window comes forward either way
    if (studioWindowController_) studioWindowController_->show();
    return true;
}

void DrevonAppDelegate::setupMainMenu() {
    menuController_ =
        platform_.installMainMenu(drevonMainMenu(*viewModel_, weakly([](DrevonAppDelegate& self) {
            self.openStudioWindow();
        })));
}

void DrevonAppDelegate::openStudioWindow() {
    if (studioWindowController_) studioWindowController_->show();
}

}  // namespace drevon::app
