// The studio program itself under a virtual X server, on a simulated machine whose failing hard disk's volume is
// a slow medium of the test: a second start hands the running studio a drevon: link that opens the integrity tab,
// a click starts the read-consistency check there, and SIGTERM while the check reads ends the program with
// 128 + SIGTERM after the check has stopped, with nothing left in its temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QPoint>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "BuildPaths.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/DataConsistencyCard.hpp"
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/MachineCopy.hpp"
#include "Support/TempDir.hpp"
#include "Support/XvfbDisplay.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t mediumBytes = 64ull << 20;

// Another client of the display: finds the studio's window and clicks in it.
class Pointer {
public:
    explicit Pointer(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Pointer() { xcb_disconnect(connection_); }

    // The top-left corner, on the screen, of a viewable top-level window whose title starts with `title`.
    std::optional<QPoint> windowOrigin(const std::string& title) {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (tree == nullptr) return std::nullopt;
        std::optional<QPoint> origin;
        const auto* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !origin; ++i) {
            if (isViewable(children[i]) && titleOf(children[i]).starts_with(title)) origin = originOf(children[i]);
        }
        std::free(tree);
        return origin;
    }

    void click(QPoint at) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(at.x()),
                            static_cast<std::int16_t>(at.y()), 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    bool isViewable(xcb_window_t window) {
        auto* attributes =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    std::string titleOf(xcb_window_t window) {
        auto* property = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string title;
        if (property != nullptr) {
            title.assign(static_cast<const char*>(xcb_get_property_value(property)),
                         static_cast<std::size_t>(xcb_get_property_value_length(property)));
        }
        std::free(property);
        return title;
    }

    QPoint originOf(xcb_window_t window) {
        auto* translated = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        const QPoint origin = translated ? QPoint(translated->dst_x, translated->dst_y) : QPoint();
        std::free(translated);
        return origin;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whether the process has a file open under `folder`.
bool readsUnder(pid_t pid, const fs::path& folder) {
    std::error_code error;
    for (const auto& descriptor : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
        const auto target = fs::read_symlink(descriptor.path(), error);
        if (!error && target.string().starts_with(folder.string() + "/")) return true;
    }
    return false;
}

// Where the consistency card's start button lies in a studio window on the machine, opened on the integrity tab:
// the same window the program shows, laid out here offscreen with the same fonts and size.
std::optional<QPoint> consistencyStartButton(const fs::path& machine) {
    testsupport::qtApplication();
    const auto studio = testsupport::studioOnMachineFolder(machine);
    drevon::app::RedidIvuzuvWindowController window(*studio->viewModel);
    window.show();
    studio->viewModel->setActiveTab(drevon::DrevonTab::integrityAndStress);
    QApplication::processEvents();
    for (auto* widget : window.window()->findChildren<QWidget*>()) {
        if (const auto* card = dynamic_cast<drevon::app::DataConsistencyCard*>(widget)) {
            const auto* button = card->volumeRow()->startButton();
            return button->mapTo(window.window(), button->rect().center());
        }
    }
    return std::nullopt;
}

TEST(StudioProgram, TakesALinkFromASecondStartAndEndsCleanlyOnSigtermDuringACheck) {
    testsupport::TempDir root("drevon-studio-program");
    // Every read of the volume's one file takes 30 ms, so the check is still reading when the signal comes.
    const testsupport::FailingMedium volume(root.path(), mediumBytes, 30ms);
    if (volume.unavailable()) GTEST_SKIP() << *volume.unavailable();
    const auto machine = testsupport::copyMachineWithMountPoint("mac-mini-usb-ssd-failing-hdd", "/Volumes/Archive",
                                                                volume.mountPoint(), root / "machine");
    const auto startButton = consistencyStartButton(machine);
    ASSERT_TRUE(startButton) << "no consistency card on the integrity tab";
    testsupport::XvfbDisplay display(1400, 900);
    fs::create_directories(root / "tmp");
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    testsupport::ProgramOptions options;
    options.machine = machine;
    options.environment = {{"DISPLAY", display.name()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"TMPDIR", (root / "tmp").string()},
                           // Both starts meet at the same single-instance socket.
                           {"XDG_RUNTIME_DIR", (root / "runtime").string()}};
    const auto program = fs::path(buildpaths::bundleDir) / "Contents/MacOS/Drevon";
    testsupport::RunningProgram studio(program, {}, options);

    Pointer pointer(display.name());
    std::optional<QPoint> origin;
    ASSERT_TRUE(waitFor([&] { return studio.hasEnded() || (origin = pointer.windowOrigin("Drevon")).has_value(); }, 30s))
        << "the studio window never showed";
    ASSERT_FALSE(studio.hasEnded());

    const auto second = testsupport::runProgram(program, {"drevon://integrity"}, options);
    EXPECT_EQ(second.exitCode, 0) << second.standardError;
    // The running studio takes the link from its socket a moment after the second start ended: until the tab
    // shows, a click lands elsewhere and starts nothing.
    bool reading = false;
    for (int attempt = 0; attempt < 10 && !reading && !studio.hasEnded(); ++attempt) {
        pointer.click(*origin + *startButton);
        reading = waitFor([&] { return readsUnder(studio.pid(), volume.mountPoint()); }, 3s);
    }
    ASSERT_TRUE(reading) << "the consistency check never started reading";

    ::kill(studio.pid(), SIGTERM);
    const auto run = studio.finish();
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.standardError;
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

}  // namespace
