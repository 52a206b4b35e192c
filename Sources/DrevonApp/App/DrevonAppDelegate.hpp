#pragma once
// The studio process around its one view model: wires the menu, the status item, the window, the hot key, the
// workspace and disk events at launch in a fixed order, turns opened files and drevon: links into view-model
// calls, asks before quitting while long work runs, and takes everything down again in a fixed order.
//
// Main thread only. Every callback it hands out reaches it weakly: one that fires after the delegate is gone does
// nothing.

#include <memory>
#include <string>
#include <vector>

#include "DrevonApp/App/Scheduler.hpp"
#include "DrevonApp/App/ShellPlatform.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

class DrevonAppDelegate {
public:
    enum class TerminateReply { terminateNow, terminateCancel };

    // Delays of the refresh after a workspace event.
    static constexpr std::uint64_t mountRefreshDelayMs = 650;
    static constexpr std::uint64_t unmountRefreshDelayMs = 750;
    static constexpr std::uint64_t wakeRefreshDelayMs = 2000;
    static constexpr double diskArrivalBurstSeconds = 0.85;

    // Makes the view model (which loads the settings); registers nothing and shows nothing. The scheduler and the
    // platform must outlive the delegate.
    DrevonAppDelegate(Scheduler& scheduler, StudioServices services, ShellPlatform& platform);
    ~DrevonAppDelegate();
    DrevonAppDelegate(const DrevonAppDelegate&) = delete;
    DrevonAppDelegate& operator=(const DrevonAppDelegate&) = delete;

    RedidIvuzuvViewModel& viewModel() { return *viewModel_; }

    void applicationDidFinishLaunching();
    // Runs once; later calls do nothing.
    void applicationWillTerminate();
    // Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // While a tray icon shows, closing the studio window leaves the program running behind it; without one the
    // window is the only way to the program, so closing it quits (through the quit guard).
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    TerminateReply applicationShouldTerminate();
    // Files ("file:" links) become the surface-scan target when a link could name them (never a device node);
    // drevon: links become studio commands; anything else is ignored.
    void openURLs(const std::vector<std::string>& urls);
    void openStudioWindow();

private:
    struct Lifetime {
        DrevonAppDelegate* delegate;
    };

    // Runs `action` on the delegate unless it is gone by then.
    std::function<void()> weakly(std::function<void(DrevonAppDelegate&)> action) const;
    void setupMainMenu();
    bool hasTrayIcon() const;
    // The Dock icon's setting: the activation policy, and the window's taskbar entry, which only goes while a
    // tray icon is the way back.
    void applyHideDockIcon(bool hide);
    // A tray that came or went: the settings offer the Dock icon's setting only with one, and the taskbar entry
    // comes back without one.
    void followTray();
    void registerWorkspaceObservers();
    void startDiskPresenceMonitor();
    void handleDiskPresenceEvent(const DiskPresenceMonitor::Event& event);
    void openURL(const std::string& url);

    Scheduler& scheduler_;
    ShellPlatform& platform_;
    std::shared_ptr<vyra::VyraAppLogger> logger_;
    std::unique_ptr<RedidIvuzuvViewModel> viewModel_;
    std::unique_ptr<MainMenuHost> menuController_;
    std::unique_ptr<MenuBarHost> menuBarController_;
    std::unique_ptr<StudioWindowHost> studioWindowController_;
    std::unique_ptr<DiskPresenceMonitor> diskPresenceMonitor_;
    std::vector<WorkspaceEvents::Token> workspaceObservers_;
    bool terminated_ = false;
    std::shared_ptr<Lifetime> lifetime_;
};

}  // namespace drevon::app
