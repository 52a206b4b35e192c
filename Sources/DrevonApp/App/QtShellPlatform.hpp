#pragma once
// The application shell's platform in the running program: the kit's menu bar, the X11 hot key, mount and wake
// events of this machine, the disk-presence monitor and a modal Qt question. The studio window and the status item
// come from the factories the program hands in.

#include <functional>
#include <memory>

#include "DrevonApp/App/LinuxWorkspaceEvents.hpp"
#include "DrevonApp/App/Scheduler.hpp"
#include "DrevonApp/App/ShellPlatform.hpp"
#include "VyraKit/System/VyraGlobalHotkeyManager.hpp"

namespace drevon::app {

class QtShellPlatform final : public ShellPlatform {
public:
    // The window carries the installed menu bar (none before installMainMenu).
    using WindowFactory =
        std::function<std::unique_ptr<StudioWindowHost>(RedidIvuzuvViewModel&, vyra::VyraAppMenuController*)>;
    using MenuBarFactory =
        std::function<std::unique_ptr<MenuBarHost>(RedidIvuzuvViewModel&, std::function<void()> onOpenStudio)>;

    // Main thread of a QApplication; the scheduler runs the hot key's actions.
    QtShellPlatform(Scheduler& scheduler, WindowFactory makeWindow, MenuBarFactory makeMenuBar);
    ~QtShellPlatform() override;

    std::unique_ptr<MainMenuHost> installMainMenu(vyra::VyraAppMenuSetup setup) override;
    // Desktops here have no Dock icon: the studio window's taskbar entry stands in for it (StudioWindowHost).
    void setActivationPolicy(ActivationPolicy policy) override;
    std::unique_ptr<StudioWindowHost> makeStudioWindowController(RedidIvuzuvViewModel& viewModel) override;
    std::unique_ptr<MenuBarHost> makeMenuBarController(RedidIvuzuvViewModel& viewModel,
                                                       std::function<void()> onOpenStudio) override;
    bool registerHotkey(const vyra::VyraHotkeyDescriptor& descriptor, std::function<void()> action) override;
    void unregisterAllHotkeys() override;
    WorkspaceEvents& workspaceEvents() override { return workspace_; }
    std::unique_ptr<DiskPresenceMonitor> makeDiskPresenceMonitor(double initialBurstSuppressionSeconds,
                                                                 DiskPresenceMonitor::EventHandler onEvent) override;
    bool askToStopAndQuit(const QuitQuestion& question, const std::function<bool()>& workRuns) override;
    bool requestTermination() override;

    // The installed menu bar; none before installMainMenu.
    vyra::VyraAppMenuController* mainMenu() const { return mainMenu_; }

private:
    WindowFactory makeWindow_;
    MenuBarFactory makeMenuBar_;
    vyra::VyraGlobalHotkeyManager hotkeys_;
    LinuxWorkspaceEvents workspace_;
    vyra::VyraAppMenuController* mainMenu_ = nullptr;
};

}  // namespace drevon::app
