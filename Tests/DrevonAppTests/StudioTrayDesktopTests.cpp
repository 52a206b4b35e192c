// The studio program under a virtual X server whose desktop has a tray (a stand-in holding the tray selection, as
// a panel's tray does): closing the window leaves the program running behind its tray icon, a later start brings
// the same window back, and the settings tab's Dock switch takes the window's taskbar and switcher entry away and
// gives it back, as the window's _NET_WM_STATE shows.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"
#include "DrevonApp/Views/SettingsControls.hpp"
#include "DrevonApp/Views/SidebarNavButton.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "Support/XvfbDisplay.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "UISupport/X11Client.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"

namespace {

using testsupport::waitFor;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto patience = 60s;
// The whole title: the tray icon's own window may be named after the program too.
constexpr const char* studioTitle = "Drevon \u2014 by Brantovel";
constexpr const char* skipTaskbar = "_NET_WM_STATE_SKIP_TASKBAR";
constexpr const char* skipPager = "_NET_WM_STATE_SKIP_PAGER";
constexpr std::size_t dockSwitch = 3;

struct SettingsPlaces {
    QRect settingsTab, dockSwitch;
};

// The same window the program shows with a tray, laid out here offscreen with the same fonts and size.
SettingsPlaces placesOnMachine(const fs::path& machine) {
    testsupport::qtApplication();
    const auto studio = testsupport::studioOnMachineFolder(machine);
    auto& viewModel = *studio->viewModel;
    viewModel.setTrayIconShown(true);
    vyra::VyraAppMenuController menu(drevon::app::drevonMainMenu(viewModel, [] {}));
    drevon::app::RedidIvuzuvWindowController controller(viewModel, &menu);
    controller.show();
    QWidget* window = controller.window();
    viewModel.setActiveTab(drevon::DrevonTab::settings);
    QApplication::processEvents();
    SettingsPlaces places;
    for (auto* entry : testsupport::childrenOf<drevon::app::SidebarNavButton>(*window)) {
        if (entry->entry().tab == drevon::DrevonTab::settings) {
            places.settingsTab = testsupport::placeInWindow(window, entry);
        }
    }
    if (auto* tab = testsupport::childOf<drevon::app::SmartSettingsView>(*window)) {
        places.dockSwitch = testsupport::placeInWindow(window, tab->switchRow(dockSwitch)->toggle());
    }
    return places;
}

bool has(const std::vector<std::string>& states, const std::string& state) {
    return std::ranges::find(states, state) != states.end();
}

TEST(StudioOnATrayDesktop, ClosingHidesTheWindowBehindTheTrayAndTheDockSwitchSetsItsTaskbarEntry) {
    testsupport::TempDir root("drevon-tray-desktop");
    const auto machine = testsupport::machineFolder(testsupport::simulatedMachineNames().front());
    const auto places = placesOnMachine(machine);
    ASSERT_FALSE(places.settingsTab.isEmpty() || places.dockSwitch.isEmpty()) << "no Dock switch on the settings tab";

    testsupport::XvfbDisplay display(1400, 900);
    testsupport::X11Client person(display.name());
    person.actAsSystemTray();
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    testsupport::ProgramOptions options;
    options.machine = machine;
    options.environment = {{"DISPLAY", display.name()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                           // No session bus: the tray is the one on the X server.
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()}};
    const auto program = fs::path(buildpaths::bundleDir) / "Contents/MacOS/Drevon";
    testsupport::RunningProgram studio(program, {}, options);

    std::optional<QPoint> origin;
    ASSERT_TRUE(waitFor([&] { return studio.hasEnded() || (origin = person.windowOrigin(studioTitle)).has_value(); },
                        patience))
        << "the studio window never showed";
    ASSERT_FALSE(studio.hasEnded());
    EXPECT_FALSE(has(person.windowStates(studioTitle), skipTaskbar));
    const auto onScreen = [&](const QRect& place) { return place.translated(*origin); };
    // The first clicks may come before the window takes them.
    const auto clickUntil = [&](const QRect& place, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 10 && !studio.hasEnded(); ++attempt) {
            person.click(onScreen(place).center());
            if (waitFor(done, 3s)) return true;
        }
        return false;
    };
    const auto skipped = [&] {
        const auto states = person.windowStates(studioTitle);
        return has(states, skipTaskbar) && has(states, skipPager);
    };
    const auto listed = [&] {
        const auto states = person.windowStates(studioTitle);
        return !has(states, skipTaskbar) && !has(states, skipPager);
    };

    const auto healthShown = person.grab(onScreen(places.dockSwitch));
    const auto settingsShown = [&] { return person.grab(onScreen(places.dockSwitch)) != healthShown; };
    ASSERT_TRUE(clickUntil(places.settingsTab, settingsShown)) << "the settings tab never showed";
    ASSERT_TRUE(clickUntil(places.dockSwitch, skipped)) << "the Dock switch never hid the taskbar entry";

    // Closing hides the window; the program runs on behind its tray icon, and a later start brings the window
    // back still without its taskbar entry.
    ASSERT_TRUE(person.requestClose(studioTitle));
    ASSERT_TRUE(waitFor([&] { return !person.windowOrigin(studioTitle); }, patience)) << "closing left the window shown";
    EXPECT_FALSE(studio.hasEnded()) << "closing the window quit although a tray shows the program";
    const auto second = testsupport::runProgram(program, {}, options);
    EXPECT_EQ(second.exitCode, 0) << second.standardError;
    ASSERT_TRUE(waitFor([&] { return person.windowOrigin(studioTitle).has_value(); }, patience))
        << "a later start did not bring the window back";
    EXPECT_TRUE(skipped());

    ASSERT_TRUE(clickUntil(places.dockSwitch, listed)) << "the Dock switch never gave the taskbar entry back";

    ::kill(studio.pid(), SIGTERM);
    const auto run = studio.finish();
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.standardError;
}

}  // namespace
