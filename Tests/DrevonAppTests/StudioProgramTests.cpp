// The studio program itself under a virtual X server, on a simulated machine whose failing hard disk's volume is
// a slow medium of the test: a second start hands the running studio a drevon: link that opens the integrity tab,
// a click starts the read-consistency check there, and SIGTERM while the check reads ends the program with
// 128 + SIGTERM after the check has stopped, with nothing left in its temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPoint>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/DataConsistencyCard.hpp"
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/MachineCopy.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "Support/XvfbDisplay.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "UISupport/X11Client.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace {

using testsupport::waitFor;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t mediumBytes = 64ull << 20;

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
    vyra::VyraAppMenuController menu(drevon::app::drevonMainMenu(*studio->viewModel, [] {}));
    drevon::app::RedidIvuzuvWindowController window(*studio->viewModel, &menu);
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

    testsupport::X11Client pointer(display.name());
    std::optional<QPoint> origin;
    // The bound only keeps a broken build from hanging: a sanitized studio beside a full test run can take well over
    // half a minute to show its window.
    ASSERT_TRUE(waitFor([&] { return studio.hasEnded() || (origin = pointer.windowOrigin("Drevon")).has_value(); },
                        180s))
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
