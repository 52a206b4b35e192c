/*
 * Connects the application shell to Qt and the kit. Windows and the status item come from the
 * factories given at construction, and hot key actions are passed to the scheduler instead of
 * running where the key is caught. Installing the main menu records its controller, which later
 * studio windows receive, so the menu has to be installed before the window is made.
 */
#include "DrevonApp/App/QtShellPlatform.hpp"

#include <QTimer>

#include <chrono>
#include <utility>

#include "DrevonApp/App/QuitQuestionAlert.hpp"
#include "VyraKit/Design/VyraApplicationTermination.hpp"

namespace drevon::app {

namespace {

// How often the quit question looks whether the work it asks about still runs.
constexpr std::chrono::milliseconds workWatchInterval{250};

// The hot key's actions reach the main thread through the studio's scheduler.
class SchedulerDispatcher final : public vyra::VyraMainThreadDispatcher {
public:
    explicit SchedulerDispatcher(Scheduler& scheduler) : scheduler_(scheduler) {}
    void post(Task task) override { scheduler_.post(std::move(task)); }

private:
    // Held by reference: the scheduler must outlive the hot key manager that shares this
    // dispatcher.
    Scheduler& scheduler_;
};

class InstalledMenu final : public MainMenuHost {
public:
    explicit InstalledMenu(vyra::VyraAppMenuSetup setup) : controller(std::move(setup)) {}
    vyra::VyraAppMenuController controller;
};

}  // namespace

QtShellPlatform::QtShellPlatform(Scheduler& scheduler, WindowFactory makeWindow, MenuBarFactory makeMenuBar)
    : makeWindow_(std::move(makeWindow)),
      makeMenuBar_(std::move(makeMenuBar)),
      hotkeys_(std::make_shared<SchedulerDispatcher>(scheduler)) {}

QtShellPlatform::~QtShellPlatform() = default;

std::unique_ptr<MainMenuHost> QtShellPlatform::installMainMenu(vyra::VyraAppMenuSetup setup) {
    auto menu = std::make_unique<InstalledMenu>(std::move(setup));
    // Borrowed from the host that the caller now owns. Moving the unique_ptr leaves the
    // controller's address unchanged, but the pointer is good only as long as that host lives.
    mainMenu_ = &menu->controller;
    return menu;
}

void QtShellPlatform::setActivationPolicy(ActivationPolicy policy) { static_cast<void>(policy); }

std::unique_ptr<StudioWindowHost> QtShellPlatform::makeStudioWindowController(RedidIvuzuvViewModel& viewModel) {
    return makeWindow_(viewModel, mainMenu_);
}

std::unique_ptr<MenuBarHost> QtShellPlatform::makeMenuBarController(RedidIvuzuvViewModel& viewModel,
                                                                    std::function<void()> onOpenStudio) {
    return makeMenuBar_(viewModel, std::move(onOpenStudio));
}

bool QtShellPlatform::registerHotkey(const vyra::VyraHotkeyDescriptor& descriptor, std::function<void()> action) {
    return hotkeys_.registerHotkey(descriptor, std::move(action)).has_value();
}

void QtShellPlatform::unregisterAllHotkeys() { hotkeys_.unregisterAll(); }

std::unique_ptr<DiskPresenceMonitor> QtShellPlatform::makeDiskPresenceMonitor(
    double initialBurstSuppressionSeconds, DiskPresenceMonitor::EventHandler onEvent) {
    return std::make_unique<DiskPresenceMonitor>(initialBurstSuppressionSeconds, std::move(onEvent));
}

// Blocks in the alert's own event loop, which also drives the watch timer. If the work ends 600 ms
// after the question opens, the ticks at about 250 and 500 ms do nothing and the one at about 750
// ms closes it with a yes.
bool QtShellPlatform::askToStopAndQuit(const QuitQuestion& question, const std::function<bool()>& workRuns) {
    QuitQuestionAlert alert(question);
    bool workEnded = false;
    QTimer watch;
    watch.setInterval(workWatchInterval);
    QObject::connect(&watch, &QTimer::timeout, &alert, [&] {
        if (workRuns()) return;
        // Set before the alert closes, because done(0) ends it without a click on the stop button
        // and the result would otherwise read as a refusal.
        workEnded = true;
        alert.done(0);
    });
    watch.start();
    alert.exec();
    return workEnded || alert.clickedButton() == alert.stopAndQuitButton();
}

bool QtShellPlatform::requestTermination() { return vyra::VyraApplicationTermination::requestTermination(); }

}  // namespace drevon::app
