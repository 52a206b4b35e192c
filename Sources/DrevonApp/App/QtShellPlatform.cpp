#include "DrevonApp/App/QtShellPlatform.hpp"

#include <utility>

#include <QMessageBox>
#include <QPushButton>

#include "VyraKit/Design/VyraApplicationTermination.hpp"
#include "VyraKit/Design/VyraMenuText.hpp"

namespace drevon::app {

namespace {

// The hot key's actions reach the main thread through the studio's scheduler.
class SchedulerDispatcher final : public vyra::VyraMainThreadDispatcher {
public:
    explicit SchedulerDispatcher(Scheduler& scheduler) : scheduler_(scheduler) {}
    void post(Task task) override { scheduler_.post(std::move(task)); }

private:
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

bool QtShellPlatform::askToStopAndQuit(const QuitQuestion& question) {
    QMessageBox alert(QMessageBox::Warning, QString::fromStdString(question.message), {});
    alert.setText(QString::fromStdString(question.message));
    alert.setInformativeText(QString::fromStdString(question.informativeText));
    alert.setTextFormat(Qt::PlainText);
    auto* keepRunning = alert.addButton(vyra::vyraMenuText(question.keepRunningTitle), QMessageBox::RejectRole);
    auto* stopAndQuit = alert.addButton(vyra::vyraMenuText(question.stopAndQuitTitle), QMessageBox::AcceptRole);
    alert.setDefaultButton(keepRunning);
    alert.setEscapeButton(keepRunning);
    alert.exec();
    return alert.clickedButton() == stopAndQuit;
}

bool QtShellPlatform::requestTermination() { return vyra::VyraApplicationTermination::requestTermination(); }

}  // namespace drevon::app
