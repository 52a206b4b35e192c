// The studio process's launch, teardown, workspace and disk events, opened links and the quit guard, on a
// platform that records what the shell asked of it.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QUrl>

#include <gtest/gtest.h>

#include "DrevonApp/App/DrevonAppDelegate.hpp"
#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

using namespace std::chrono_literals;
using Steps = std::vector<std::string>;

// Observers are called when the test fires an event; adding and removing is recorded.
class FakeWorkspaceEvents final : public WorkspaceEvents {
public:
    // The list belongs to the platform, so workspace steps fall in order among its other steps.
    explicit FakeWorkspaceEvents(Steps& steps) : steps_(steps) {}

    Token addObserver(WorkspaceEvent event, Observer observer) override {
        // The first token is 1 and none is given twice, so 0 never names an observer.
        observers_.push_back({++lastToken_, event, std::move(observer)});
        steps_.push_back("observe " + name(event));
        return lastToken_;
    }
    void removeObserver(Token token) override {
        // The step is recorded inside the predicate, at the one entry that matches; removing an
        // unknown token records nothing and so shows up as a missing step.
        std::erase_if(observers_, [&](const auto& entry) {
            if (entry.token != token) return false;
            steps_.push_back("stop observing " + name(entry.event));
            return true;
        });
    }
    void fire(WorkspaceEvent event) {
        // Observers run at once, on the calling thread, in the order they were added. They must
        // not add or remove observers meanwhile, since this walks the live vector.
        for (const auto& entry : observers_) {
            if (entry.event == event) entry.observer();
        }
    }
    std::size_t observerCount() const { return observers_.size(); }

private:
    struct Entry {
        Token token;
        WorkspaceEvent event;
        Observer observer;
    };
    static std::string name(WorkspaceEvent event) {
        switch (event) {
            case WorkspaceEvent::didMount: return "mount";
            case WorkspaceEvent::didUnmount: return "unmount";
            case WorkspaceEvent::didWake: return "wake";
        }
        return "?";
    }

    Steps& steps_;
    std::vector<Entry> observers_;
    Token lastToken_ = 0;
};

// Hands the monitor its disk events through the callbacks it schedules; the test calls them from its own thread.
class FakeDiskSession final : public host::DiskArbitration {
public:
    // `disappeared` refers to a slot in the platform. The monitor owns the session, so the slot is
    // how a test reaches the callback without a pointer to the session.
    FakeDiskSession(Steps& steps, Callback& disappeared) : steps_(steps), disappeared_(disappeared) {}
    // A session destroyed while still scheduled also records its end.
    ~FakeDiskSession() override { unschedule(); }

    std::optional<host::DiskDescription> copyDescription(std::string_view) override { return std::nullopt; }
    // The first callback is dropped; only the one for disks that went away is kept for the tests
    // to call.
    void schedule(Callback, Callback disappeared) override {
        steps_.push_back("disk events on");
        disappeared_ = std::move(disappeared);
        scheduled_ = true;
    }
    void unschedule() override {
        // The exchange lets a schedule end only once: an explicit unschedule followed by the
        // destructor records a single "disk events off".
        if (!std::exchange(scheduled_, false)) return;
        steps_.push_back("disk events off");
        // Empties the platform's slot too, so it keeps nothing the callback captured after the
        // session ends.
        disappeared_ = {};
    }

private:
    Steps& steps_;
    Callback& disappeared_;
    bool scheduled_ = false;
};

// Stands in for the desktop. Starting, showing and stopping things all write to the one list
// `steps`, so a test can compare the order across different kinds of call, while handlers and
// setups are kept for the test to call as the user or the system would.
class RecordingShellPlatform final : public ShellPlatform {
public:
    // One fake serves as window, status item and menu; `name` tells their steps apart, and each
    // interface uses only its own part of the overrides.
    struct Host final : StudioWindowHost, MenuBarHost, MainMenuHost {
        Host(Steps& steps, std::string name, bool inTray = false)
            : steps(steps), name(std::move(name)), inTray(inTray) {}
        void show() override { steps.push_back("show " + name); }
        // A test calls the stored handler to play a click on the close button; the handler's true
        // lets the window close.
        void setCloseRequestHandler(std::function<bool()> handler) override { mayClose = std::move(handler); }
        void setTaskbarEntryHidden(bool hidden) override { taskbarEntryHidden = hidden; }
        void tearDown() override { steps.push_back("tear down " + name); }
        bool hasTrayIcon() const override { return inTray; }
        void setTrayChangeHandler(std::function<void()> handler) override { trayChanged = std::move(handler); }
        Steps& steps;
        std::string name;
        bool inTray;
        std::function<bool()> mayClose;
        std::function<void()> trayChanged;
        bool taskbarEntryHidden = false;
    };

    std::unique_ptr<MainMenuHost> installMainMenu(vyra::VyraAppMenuSetup setup) override {
        steps.push_back("main menu");
        // Keeps the whole setup, so the menu test can read titles and run actions without a real
        // menu.
        menu = std::move(setup);
        return std::make_unique<Host>(steps, "menu");
    }
    void setActivationPolicy(ActivationPolicy policy) override {
        steps.push_back(policy == ActivationPolicy::accessory ? "policy accessory" : "policy regular");
    }
    std::unique_ptr<StudioWindowHost> makeStudioWindowController(RedidIvuzuvViewModel&) override {
        steps.push_back("window controller");
        auto host = std::make_unique<Host>(steps, "window");
        // Taken before the owner is returned; moving the unique_ptr leaves the host at the same
        // address.
        window = host.get();
        return host;
    }
    std::unique_ptr<MenuBarHost> makeMenuBarController(RedidIvuzuvViewModel&,
                                                       std::function<void()> onOpenStudio) override {
        steps.push_back("status item");
        openStudioFromStatusItem = std::move(onOpenStudio);
        // Copies `trayPresent` at this moment, so a test sets it before launch(). Later changes
        // have to go through `statusItem->inTray` and its change handler.
        auto host = std::make_unique<Host>(steps, "status item", trayPresent);
        statusItem = host.get();
        return host;
    }
    bool registerHotkey(const vyra::VyraHotkeyDescriptor& descriptor, std::function<void()> action) override {
        // Both numbers are written out, so key code 1 with modifiers 6656 reads "hot key 1/6656".
        steps.push_back("hot key " + std::to_string(descriptor.keyCode) + "/" +
                        std::to_string(descriptor.carbonModifiers));
        hotkeyAction = std::move(action);
        return true;
    }
    void unregisterAllHotkeys() override { steps.push_back("hot keys off"); }
    WorkspaceEvents& workspaceEvents() override { return events; }
    std::unique_ptr<DiskPresenceMonitor> makeDiskPresenceMonitor(double burst,
                                                                 DiskPresenceMonitor::EventHandler onEvent) override {
        // to_string gives six decimals, "0.850000"; the first four characters leave "0.85".
        steps.push_back("disk monitor " + std::to_string(burst).substr(0, 4));
        // The monitor is the real one with the real clock; only its disk session is fake. The
        // factory captures the platform, which therefore has to outlive the monitor.
        return std::make_unique<DiskPresenceMonitor>(
            burst, std::move(onEvent), host::SystemClock::shared(),
            [this] { return std::make_unique<FakeDiskSession>(steps, diskDisappeared); });
    }
    // Answers at once with the prepared reply and ignores the callback; the question is kept so
    // its texts can be checked.
    bool askToStopAndQuit(const QuitQuestion& question, const std::function<bool()>&) override {
        questions.push_back(question);
        return answerStopAndQuit;
    }
    // `quitAgreed` plays the outcome of the quit guard: false means the program keeps running.
    bool requestTermination() override {
        steps.push_back("quit");
        return quitAgreed;
    }

    Steps steps;
    // Holds a reference to `steps`, which is declared first and so is destroyed after it.
    FakeWorkspaceEvents events{steps};
    std::optional<vyra::VyraAppMenuSetup> menu;
    std::function<void()> openStudioFromStatusItem;
    std::function<void()> hotkeyAction;
    host::DiskArbitration::Callback diskDisappeared;
    std::vector<QuitQuestion> questions;
    bool answerStopAndQuit = false;
    bool trayPresent = true;
    bool quitAgreed = true;
    Host* window = nullptr;  // the delegate's, while it lives
    Host* statusItem = nullptr;
};

class ApplicationShellTests : public StudioFixture {
protected:
    // The new delegate is built before the assignment drops an old one, so tests that launch
    // repeatedly call quit() between rounds to keep two from overlapping.
    DrevonAppDelegate& launch() {
        delegate_ = std::make_unique<DrevonAppDelegate>(scheduler, services(), platform);
        delegate_->applicationDidFinishLaunching();
        return *delegate_;
    }
    // Destroying the delegate stands for the end of the process.
    void quit() { delegate_.reset(); }
    // The steps from the first one named `from` on.
    Steps stepsFrom(const std::string& from) const {
        const auto first = std::find(platform.steps.begin(), platform.steps.end(), from);
        return {first, platform.steps.end()};
    }

    // Declared before `delegate_`, so it is destroyed after it; the delegate's teardown still
    // writes steps here.
    RecordingShellPlatform platform;

private:
    std::unique_ptr<DrevonAppDelegate> delegate_;
};

TEST_F(ApplicationShellTests, LaunchWiresEverythingInOrderAndRefreshesOnceTheLaunchReturned) {
    auto& delegate = launch();
    // The whole list is compared, so an extra, missing or moved step fails. Showing the window
    // comes last, once the observers and the disk monitor are in place.
    EXPECT_EQ(platform.steps, (Steps{"main menu", "policy regular", "window controller", "status item",
                                     "hot key 1/6656", "observe mount", "observe unmount", "observe wake",
                                     "disk monitor 0.85", "disk events on", "show window"}));
    // The launch itself inspects nothing; the one inspection comes only after the scheduled and
    // the posted work have run.
    EXPECT_EQ(inspection->inspections(), 0);
    scheduler.runReady();
    runPosted();
    EXPECT_EQ(delegate.viewModel().driveReports().size(), 0u);
    EXPECT_EQ(inspection->inspections(), 1);

    // The status item, the hot key and a link all show the same window.
    platform.steps.clear();
    platform.openStudioFromStatusItem();
    platform.hotkeyAction();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_EQ(platform.steps, (Steps{"show window", "show window", "show window"}));
}

TEST_F(ApplicationShellTests, MenuBarOnlyAndHiddenDockIconChangeOnlyWhatTheySay) {
    SmartMonitorSettings settings;
    settings.startInMenuBarOnly = true;
    settings.hideDockIcon = true;
    // Stored before the launch because the delegate must start from these settings: its policy
    // step is already the accessory one.
    saveSettings(settings);
    destroyViewModel();

    auto& delegate = launch();
    EXPECT_EQ(std::count(platform.steps.begin(), platform.steps.end(), "show window"), 0);
    // Index 1 is the step right after "main menu", where an ordinary launch has "policy regular".
    EXPECT_EQ(platform.steps[1], "policy accessory");
    scheduler.runReady();
    runPosted();
    EXPECT_EQ(inspection->inspections(), 1) << "the status title still fills in";

    platform.steps.clear();
    settings.hideDockIcon = false;
    delegate.viewModel().setSettings(settings);
    delegate.viewModel().saveSettings();
    // The exact list also shows that saving the setting opens no window.
    EXPECT_EQ(platform.steps, Steps{"policy regular"});
}

// The Dock icon's counterpart is the window's taskbar entry, which only goes while the tray icon is a way back.
TEST_F(ApplicationShellTests, TheHiddenDockIconHidesTheTaskbarEntryOnlyWhileATrayIconShows) {
    // Each round goes through hidden at launch, shown and hidden again, once with a tray icon and
    // once without, so both the stored setting and later changes are covered.
    for (const bool tray : {true, false}) {
        SmartMonitorSettings settings;
        settings.hideDockIcon = true;
        saveSettings(settings);
        destroyViewModel();
        platform.trayPresent = tray;
        auto& delegate = launch();
        EXPECT_EQ(delegate.viewModel().isTrayIconShown(), tray);
        EXPECT_EQ(platform.window->taskbarEntryHidden, tray);
        settings.hideDockIcon = false;
        delegate.viewModel().setSettings(settings);
        delegate.viewModel().saveSettings();
        // Switching the setting off brings the entry back whether or not there is a tray.
        EXPECT_FALSE(platform.window->taskbarEntryHidden);
        settings.hideDockIcon = true;
        delegate.viewModel().setSettings(settings);
        delegate.viewModel().saveSettings();
        EXPECT_EQ(platform.window->taskbarEntryHidden, tray);
        // Ends this round's delegate before the next one stores its settings and launches.
        quit();
    }
}

// With a tray icon closing the window hides it; without one it is the last way to the program, so it quits,
// through the quit guard, and stays open when the guard keeps the program running.
TEST_F(ApplicationShellTests, ClosingTheWindowQuitsOnlyWithoutATrayIcon) {
    for (const bool tray : {true, false}) {
        platform.trayPresent = tray;
        auto& delegate = launch();
        EXPECT_EQ(delegate.applicationShouldTerminateAfterLastWindowClosed(), !tray);
        platform.steps.clear();
        // With the quit refused, only a window that has a tray icon to hide behind may close.
        platform.quitAgreed = false;
        EXPECT_EQ(platform.window->mayClose(), tray);
        platform.quitAgreed = true;
        EXPECT_TRUE(platform.window->mayClose());
        // Without a tray each of the two mayClose() calls asks to quit, the refused one too; with
        // a tray neither does.
        EXPECT_EQ(platform.steps, tray ? Steps{} : (Steps{"quit", "quit"}));
        quit();
    }
}

// A panel that starts after the program (the program as a login item), or leaves: the Dock icon's setting, the
// taskbar entry and closing the window follow the tray as it comes and goes.
TEST_F(ApplicationShellTests, ATrayThatComesOrGoesLaterIsFollowed) {
    SmartMonitorSettings settings;
    settings.hideDockIcon = true;
    saveSettings(settings);
    destroyViewModel();
    platform.trayPresent = false;
    auto& delegate = launch();
    const auto trayIs = [&](bool present) {
        // The flag changes before the handler is called, so a handler that asks hasTrayIcon() gets
        // the new state.
        platform.statusItem->inTray = present;
        platform.statusItem->trayChanged();
    };
    // Starting from no tray, each round is a real change, and the tray's coming is tried both from
    // launch and after it has left.
    for (const bool present : {true, false, true}) {
        SCOPED_TRACE(present ? "tray came" : "tray went");
        trayIs(present);
        EXPECT_EQ(delegate.viewModel().isTrayIconShown(), present);
        EXPECT_EQ(platform.window->taskbarEntryHidden, present);
        EXPECT_EQ(delegate.applicationShouldTerminateAfterLastWindowClosed(), !present);
        platform.steps.clear();
        EXPECT_TRUE(platform.window->mayClose());
        // The steps were cleared after the tray changed, so any "quit" here comes from the close
        // request alone.
        EXPECT_EQ(platform.steps, present ? Steps{} : Steps{"quit"});
    }
}

TEST_F(ApplicationShellTests, TeardownUndoesTheLaunchInOrderOnce) {
    auto& delegate = launch();
    platform.steps.clear();
    delegate.applicationWillTerminate();
    // Hot keys and disk events end before the workspace observers, which go in the order they were
    // added; the status item is last. The window has no teardown step here.
    EXPECT_EQ(platform.steps, (Steps{"hot keys off", "disk events off", "stop observing mount",
                                     "stop observing unmount", "stop observing wake", "tear down status item"}));
    EXPECT_EQ(platform.events.observerCount(), 0u);
    platform.steps.clear();
    // The delegate is destroyed after an explicit teardown, and its destructor must not record the
    // steps again.
    quit();
    EXPECT_TRUE(platform.steps.empty()) << "the teardown ran twice";
}

TEST_F(ApplicationShellTests, WorkspaceEventsEndInOneRefreshAfterTheLastDelay) {
    auto& studio = launch().viewModel();
    scheduler.runReady();
    runPosted();
    // Leaves out the inspection made by the launch.
    const auto refreshes = [&] { return inspection->inspections() - 1; };

    platform.events.fire(WorkspaceEvent::didMount);
    scheduler.advance(200ms);
    platform.events.fire(WorkspaceEvent::didUnmount);
    // The unmount comes 200 ms after the mount and the clock then moves 749 ms, to 949 ms. One
    // more millisecond, 950 ms after the mount and 750 ms after the unmount, starts the single
    // refresh for both.
    scheduler.advance(749ms);
    EXPECT_FALSE(studio.isLoadingDrives());
    scheduler.advance(1ms);
    EXPECT_TRUE(studio.isLoadingDrives());
    runPosted();
    EXPECT_EQ(refreshes(), 1);

    platform.events.fire(WorkspaceEvent::didWake);
    scheduler.advance(1500ms);
    platform.events.fire(WorkspaceEvent::didMount);
    // Counted from the wake, the second mount comes at 1500 ms and this reaches 2149 ms. The
    // refresh is due at 2150 ms, 650 ms after that mount, and again there is one for the two
    // events.
    scheduler.advance(649ms);
    EXPECT_FALSE(studio.isLoadingDrives()) << "the mount moved the wake's refresh";
    scheduler.advance(1ms);
    EXPECT_TRUE(studio.isLoadingDrives());
    runPosted();
    EXPECT_EQ(refreshes(), 2);
}

TEST_F(ApplicationShellTests, ADiskRemovedOnTheMonitorsThreadLeavesTheReportsOnTheMainThread) {
    inspection->setDrives({makeDrive("disk4", "USB Stick"), makeDrive("disk5", "Card")});
    auto& delegate = launch();
    scheduler.runReady();
    runPosted();
    ASSERT_EQ(delegate.viewModel().driveReports().size(), 2u);

    // Joining at once keeps the two threads from running side by side, so the checks that follow
    // can read the reports without a race.
    std::thread([&] { platform.diskDisappeared("disk4"); }).join();
    EXPECT_EQ(delegate.viewModel().driveReports().size(), 2u) << "touched off the main thread";
    // Runs the posted work on the test's own thread, and only then does the report go.
    runPosted();
    ASSERT_EQ(delegate.viewModel().driveReports().size(), 1u);
    EXPECT_EQ(delegate.viewModel().driveReports()[0].id, "disk5");
}

TEST_F(ApplicationShellTests, OpenedFilesAndLinks) {
    auto& delegate = launch();
    auto& viewModel = delegate.viewModel();
    platform.steps.clear();

    testsupport::writeFile(folder / "first.img", "x");
    testsupport::writeFile(folder / "second image.dmg", "x");
    // Encodes the path as a link would carry it: the space in "second image.dmg" becomes %20, and
    // the expected path shows that it is decoded again.
    const auto fileURL = [](const std::filesystem::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
    };
    // Both files are opened in turn, so the window is shown twice and the last path stays.
    delegate.openURLs({fileURL(folder / "first.img"), fileURL(folder / "second image.dmg")});
    EXPECT_EQ(viewModel.surfaceCustomPath(), (folder / "second image.dmg").string());
    EXPECT_EQ(viewModel.activeTab(), DrevonTab::surfaceScan);
    EXPECT_EQ(platform.steps, (Steps{"show window", "show window"}));
    // A device node is refused as a link's target would be.
    delegate.openURLs({"file:///dev/null"});
    EXPECT_EQ(viewModel.surfaceCustomPath(), (folder / "second image.dmg").string());
    EXPECT_TRUE(viewModel.toastIsError());

    platform.steps.clear();
    // A web link, a bare host name, a mail link and an empty string are all ignored: no window
    // opens and the tab stays where it was.
    delegate.openURLs({"https://example.com/", "example.com", "mailto:someone@example.com", ""});
    EXPECT_TRUE(platform.steps.empty());
    EXPECT_EQ(viewModel.activeTab(), DrevonTab::surfaceScan);

    // Upper case on purpose: scheme and target have to be recognised whatever their case.
    delegate.openURLs({"DREVON://SETTINGS"});
    EXPECT_EQ(viewModel.activeTab(), DrevonTab::settings);
    EXPECT_EQ(platform.steps, Steps{"show window"}) << "a link opens the closed window first";
}

TEST_F(ApplicationShellTests, QuittingAsksOnlyWhileLongWorkRuns) {
    auto& delegate = launch();
    EXPECT_EQ(delegate.applicationShouldTerminate(), DrevonAppDelegate::TerminateReply::terminateNow);
    EXPECT_TRUE(platform.questions.empty());

    // Running the scan is what makes quitting ask. The flag is held from here on so it can still
    // be read after the teardown.
    const auto cancelFlag = delegate.viewModel().beginSurfaceScan("/").cancelFlag;
    platform.answerStopAndQuit = false;
    EXPECT_EQ(delegate.applicationShouldTerminate(), DrevonAppDelegate::TerminateReply::terminateCancel);
    EXPECT_TRUE(delegate.viewModel().isSurfaceScanning()) << "keep running leaves the scan alone";
    ASSERT_EQ(platform.questions.size(), 1u);
    EXPECT_EQ(platform.questions[0].keepRunningTitle, "Keep Running");
    EXPECT_EQ(platform.questions[0].stopAndQuitTitle, "Stop & Quit");

    // The language changes between the two questions, so the second shows that its texts are made
    // when it is asked.
    delegate.viewModel().setLanguage(vyra::VyraLanguage::tr);
    platform.answerStopAndQuit = true;
    EXPECT_EQ(delegate.applicationShouldTerminate(), DrevonAppDelegate::TerminateReply::terminateNow);
    EXPECT_EQ(platform.questions[1].message, "Aktif Disk Tanı / Tarama İşlemi Sürüyor");
    EXPECT_EQ(platform.questions[1].stopAndQuitTitle, "Durdur ve Çık");
    delegate.applicationWillTerminate();
    // Read only after applicationWillTerminate(), the call that has to cancel the scan.
    EXPECT_TRUE(cancelFlag->get()) << "the teardown stops the scan";
}

// The File commands and the five tab commands of "Diagnostics", as the kit builds them.
TEST_F(ApplicationShellTests, TheMainMenuRefreshesWithoutTheWindowAndOpensItForEverythingElse) {
    auto& delegate = launch();
    scheduler.runReady();
    runPosted();
    ASSERT_TRUE(platform.menu);
    const auto& menu = *platform.menu;
    // std::get throws when an element holds something other than a menu item, so an unexpected
    // kind of entry fails the test here.
    const auto item = [](const vyra::VyraMenuElement& element) { return std::get<vyra::VyraMenuItem>(element.value()); };
    ASSERT_EQ(menu.fileMenuItems.size(), 3u);
    ASSERT_EQ(menu.customMenus.size(), 1u);
    const auto& tabs = menu.customMenus[0].elements();
    ASSERT_EQ(tabs.size(), 5u);
    // The title is a function called at each reading, which is how the same menu turns Turkish
    // further down without being installed again.
    EXPECT_EQ(menu.customMenus[0].title()(), "Diagnostics");
    EXPECT_EQ(item(menu.fileMenuItems[2]).keyEquivalent, "a");
    EXPECT_TRUE(item(menu.fileMenuItems[2]).modifiers.shift);
    EXPECT_EQ(menu.closeWindowKeyEquivalent, "w");

    platform.steps.clear();
    item(menu.fileMenuItems[0]).action();
    runPosted();
    // One inspection from the launch and one from the first File command.
    EXPECT_EQ(inspection->inspections(), 2);
    EXPECT_TRUE(platform.steps.empty()) << "refreshing leaves the window closed";

    item(tabs[1]).action();
    EXPECT_EQ(delegate.viewModel().activeTab(), DrevonTab::surfaceScan);
    menu.onOpenSettings();
    EXPECT_EQ(delegate.viewModel().activeTab(), DrevonTab::settings);
    item(menu.fileMenuItems[2]).action();
    EXPECT_EQ(delegate.viewModel().activeTab(), DrevonTab::historyAndReports);
    EXPECT_TRUE(delegate.viewModel().isRunningFullAudit());
    // One step each for the tab command, the settings and the full audit.
    EXPECT_EQ(platform.steps, (Steps{"show window", "show window", "show window"}));

    delegate.viewModel().setLanguage(vyra::VyraLanguage::tr);
    EXPECT_EQ(menu.customMenus[0].title()(), "Tanı");
    EXPECT_EQ(item(tabs[4]).title(), "Uyarılar & Ayarlar");
    runPosted();
}

}  // namespace
}  // namespace drevon::app::testing
