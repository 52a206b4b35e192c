#pragma once
// What the application shell needs of the desktop, so its launch and teardown can be followed step by step with a
// recording platform in tests. The program's platform builds the real menu bar, tray item, window and hot key.

#include <functional>
#include <memory>
#include <string>

#include "DrevonApp/App/WorkspaceEvents.hpp"
#include "DrevonCore/Services/DiskPresenceMonitor.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraHotkeyDescriptor.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

// Creates the studio window on first use and brings it to the front.
class StudioWindowHost {
public:
    virtual ~StudioWindowHost() = default;
    virtual void show() = 0;
    // Asked each time the user closes the window; false keeps it open.
    virtual void setCloseRequestHandler(std::function<bool()> mayClose) = 0;
    // Takes the window's taskbar and switcher entry away, or gives it back: the desktop's counterpart of a Dock
    // icon.
    virtual void setTaskbarEntryHidden(bool hidden) = 0;
};

// The status item and its popover.
class MenuBarHost {
public:
    virtual ~MenuBarHost() = default;
    // Closes the popover and takes the status item away.
    virtual void tearDown() = 0;
    // Whether the desktop shows the item in a tray; without one it offers no way back to a closed window.
    virtual bool hasTrayIcon() const = 0;
    // Called on the main thread each time a tray comes or goes (hasTrayIcon tells which).
    virtual void setTrayChangeHandler(std::function<void()> handler) = 0;
};

// Keeps an installed main menu alive.
class MainMenuHost {
public:
    virtual ~MainMenuHost() = default;
};

// With a Dock icon (regular) or without one (accessory).
enum class ActivationPolicy { regular, accessory };

// The question asked before quitting while long work runs, in the interface language.
struct QuitQuestion {
    std::string message;
    std::string informativeText;
    std::string keepRunningTitle;  // the default button
    std::string stopAndQuitTitle;
};

QuitQuestion quitQuestion(vyra::VyraLanguage language);

class ShellPlatform {
public:
    virtual ~ShellPlatform() = default;

    virtual std::unique_ptr<MainMenuHost> installMainMenu(vyra::VyraAppMenuSetup setup) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual std::unique_ptr<StudioWindowHost> makeStudioWindowController(RedidIvuzuvViewModel& viewModel) = 0;
    virtual std::unique_ptr<MenuBarHost> makeMenuBarController(RedidIvuzuvViewModel& viewModel,
                                                               std::function<void()> onOpenStudio) = 0;
    // False when the desktop refuses the combination.
    virtual bool registerHotkey(const vyra::VyraHotkeyDescriptor& descriptor, std::function<void()> action) = 0;
    virtual void unregisterAllHotkeys() = 0;
    virtual WorkspaceEvents& workspaceEvents() = 0;
    virtual std::unique_ptr<DiskPresenceMonitor> makeDiskPresenceMonitor(double initialBurstSuppressionSeconds,
                                                                         DiskPresenceMonitor::EventHandler onEvent) = 0;
    // Modal; true when the user chose to stop and quit, or when the work the question is about ended meanwhile
    // (`workRuns` turned false): the question then closes and the quit goes ahead, as asked.
    virtual bool askToStopAndQuit(const QuitQuestion& question, const std::function<bool()>& workRuns) = 0;
    // Quits the way the menu's Quit does, through the quit guard; false when the program keeps running.
    virtual bool requestTermination() = 0;
};

}  // namespace drevon::app
