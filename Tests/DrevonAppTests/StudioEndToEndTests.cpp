// The studio program itself, built with the sanitizers, on each simulated machine under a virtual X server without
// a tray, driven only through its window as a person would: every tab picked in the sidebar, a deep surface scan
// of a slow loop device typed into the surface tab started and stopped, the HTML and JSON reports saved through
// the save dialog, and a second scan running while Quit is picked from the window's menu bar (kept running at
// the question it asks) and then while the window is closed, which without a tray quits through the same
// question. It must end cleanly with no sanitizer report, nothing left in its temporary folder, both reports
// valid and the image behind the loop device unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Disks/DiskAliasesFixture.hpp"
#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/AuditAndExportCards.hpp"
#include "DrevonApp/Views/SidebarNavButton.hpp"
#include "DrevonApp/Views/SurfaceControlsCard.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/ImageWithRandomEnds.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "Support/XvfbDisplay.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "UISupport/X11Client.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace {

using testsupport::waitFor;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using drevon::DrevonTab;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t imageBytes = 64 * MiB;
// A full scan of the image then takes well over ten seconds, so it is still reading when the stop is clicked.
constexpr auto delayPerRead = 20ms;
// A hang guard for each step of a sanitized program on a loaded machine: the steps wait for what the studio shows.
constexpr auto patience = 180s;
// Qt's own save dialog, which the studio's file choices use where no desktop offers another.
constexpr const char* saveDialogTitle = "Save As";
// The window title of the question quitting asks while a scan runs.
constexpr const char* quitQuestionTitle = "Active Disk Diagnostics in Progress";

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Whether the process has the device open.
bool hasOpen(pid_t pid, const fs::path& device) {
    std::error_code error;
    for (const auto& descriptor : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", error)) {
        if (fs::read_symlink(descriptor.path(), error) == device && !error) return true;
    }
    return false;
}

// The simulated machine names its disk images after loop devices (loop0, loop1, …), and a path typed with one of
// those names opens that image. While the slow device is attached, the free ones are held by a placeholder, so
// the device it gets is not one the machine names.
std::vector<std::unique_ptr<testsupport::AttachedImage>> holdSimulatedDeviceNames(const fs::path& machine,
                                                                                  const fs::path& placeholder) {
    std::ofstream(placeholder).close();
    fs::resize_file(placeholder, MiB);
    std::vector<std::unique_ptr<testsupport::AttachedImage>> held;
    for (const auto& disk : host::FixtureDiskAliases(machine).table().disks) {
        if (!disk.kernelName.starts_with("loop")) continue;
        // One that is taken already is not handed out either.
        held.push_back(std::make_unique<testsupport::AttachedImage>(
            placeholder, testsupport::AttachedImage::Access::readOnly, disk.kernelName));
    }
    return held;
}

// Where the controls the test uses lie in the studio window, as rectangles of the window.
struct StudioPlaces {
    std::map<DrevonTab, QRect> tabs;
    QRect targetField, deepScanButton, stopButton, htmlButton, jsonButton;
    // The application menu's title in the menu bar, and its Quit item where the menu drops down.
    QRect applicationMenu, quitItem;
};

// The same window the program shows, laid out here offscreen with the same fonts and size, taken through the same
// steps: the surface tab while a deep scan of the device runs, then the history tab after it stopped.
StudioPlaces placesOnMachine(const fs::path& machine, const std::string& device) {
    testsupport::qtApplication();
    const auto studio = testsupport::studioOnMachineFolder(machine);
    auto& viewModel = *studio->viewModel;
    vyra::VyraAppMenuController menu(drevon::app::drevonMainMenu(viewModel, [] {}));
    drevon::app::RedidIvuzuvWindowController controller(viewModel, &menu);
    controller.show();
    QWidget* window = controller.window();
    QApplication::processEvents();
    StudioPlaces places;
    // A menu drops down from the left of its title, just under the bar.
    auto* bar = menu.mainMenu();
    const auto titleItem = bar->actions().front();
    places.applicationMenu = QRect(bar->mapTo(window, bar->actionGeometry(titleItem).topLeft()),
                                   bar->actionGeometry(titleItem).size());
    auto* application = titleItem->menu();
    emit application->aboutToShow();
    application->ensurePolished();
    application->adjustSize();
    const auto quit = application->actionGeometry(application->actions().back());
    places.quitItem = quit.translated(places.applicationMenu.bottomLeft() + QPoint(0, 1));
    for (auto* entry : testsupport::childrenOf<drevon::app::SidebarNavButton>(*window)) {
        places.tabs[entry->entry().tab] = testsupport::placeInWindow(window, entry);
    }

    viewModel.setActiveTab(DrevonTab::surfaceScan);
    QApplication::processEvents();
    auto* controls = testsupport::childOf<drevon::app::SurfaceControlsCard>(*window);
    places.targetField = testsupport::placeInWindow(window, controls ? controls->targetField() : nullptr);
    places.deepScanButton = testsupport::placeInWindow(window, controls ? controls->deepScanButton() : nullptr);
    viewModel.setSurfaceCustomPath(device);
    viewModel.startDeepSurfaceScan();
    QApplication::processEvents();
    places.stopButton = testsupport::placeInWindow(window, controls ? controls->stopButton() : nullptr);
    viewModel.cancelSurfaceScan();
    studio->runUntil([&] { return !viewModel.isSurfaceScanning(); });

    viewModel.setActiveTab(DrevonTab::historyAndReports);
    QApplication::processEvents();
    auto* exports = testsupport::childOf<drevon::app::ExportReportCard>(*window);
    places.htmlButton = testsupport::placeInWindow(window, exports ? exports->htmlButton() : nullptr);
    places.jsonButton = testsupport::placeInWindow(window, exports ? exports->jsonButton() : nullptr);
    return places;
}

// Stands in for the desktop's opener (xdg-open, and the browser it falls back to for folders): writes down what it
// was asked to open.
fs::path makeOpenRecorder(const fs::path& folder, const fs::path& record) {
    fs::create_directories(folder);
    const auto script = folder / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

class StudioEndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(StudioEndToEnd, TabsAStoppedScanBothReportsAndAQuitMidScanLeaveNoTraceAndNoSanitizerReport) {
    testsupport::TempDir root("drevon-end-to-end");
    const auto image = root / "medium.img";
    testsupport::writeImageWithRandomEnds(image, imageBytes, 11);
    const auto hashBefore = vyra::VyraChecksum::sha256(image);
    const auto machine = testsupport::machineFolder(GetParam());
    std::optional<testsupport::FailingMediumDevice> slowDevice;
    {
        const auto held = holdSimulatedDeviceNames(machine, root / "placeholder.img");
        slowDevice.emplace(root / "medium", imageBytes, delayPerRead, image);
    }
    if (slowDevice->unavailable()) GTEST_SKIP() << *slowDevice->unavailable();
    const fs::path device = "/dev/" + slowDevice->kernelName();

    const auto places = placesOnMachine(machine, device.string());
    for (const auto tab : allCases(host::Tag<DrevonTab>{})) {
        ASSERT_FALSE(places.tabs.at(tab).isEmpty()) << "no sidebar entry for " << rawValue(tab);
    }
    ASSERT_FALSE(places.targetField.isEmpty() || places.deepScanButton.isEmpty() || places.stopButton.isEmpty())
        << "the surface tab's controls are not in the window";
    ASSERT_FALSE(places.htmlButton.isEmpty() || places.jsonButton.isEmpty())
        << "the export buttons are not in the window";

    testsupport::XvfbDisplay display(1400, 900);
    const auto temporary = root / "tmp";
    const auto exports = root / "exports";
    const auto opened = root / "opened.txt";
    for (const auto& folder : {temporary, exports}) fs::create_directories(folder);
    const auto recorder = makeOpenRecorder(root / "bin", opened);
    testsupport::ProgramOptions options;
    options.machine = machine;
    options.workingDirectory = exports;
    options.environment = {{"DISPLAY", display.name()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"TMPDIR", temporary.string()},
                           {"PATH", recorder.parent_path().string() + ":" + std::getenv("PATH")},
                           {"BROWSER", recorder.string()},
                           // No session bus: the file manager is not asked over it, nor is a bus started for it.
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()}};
    testsupport::RunningProgram studio(fs::path(buildpaths::bundleDir) / "Contents/MacOS/Drevon", {}, options);

    testsupport::X11Client person(display.name());
    std::optional<QPoint> origin;
    ASSERT_TRUE(waitFor([&] { return studio.hasEnded() || (origin = person.windowOrigin("Drevon")).has_value(); },
                        patience))
        << "the studio window never showed";
    ASSERT_FALSE(studio.hasEnded());
    const auto onScreen = [&](const QRect& place) { return place.translated(*origin); };
    // Clicks the control until its looks change: the first clicks may come before the window takes them.
    const auto clickUntilRedrawn = [&](const QRect& place, const QRect& redrawn) {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < giveUp && !studio.hasEnded()) {
            const auto before = person.grab(onScreen(redrawn));
            person.click(onScreen(place).center());
            if (waitFor([&] { return person.grab(onScreen(redrawn)) != before; }, 3s)) return true;
        }
        return false;
    };

    // Clicks the deep scan button until the scan holds the device open: a click that comes while a loaded
    // machine is still handling the typing can be lost, and a scan of the slow device holds it well over ten seconds.
    const auto scanUntilOpen = [&] {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < giveUp && !studio.hasEnded()) {
            person.click(onScreen(places.deepScanButton).center());
            if (waitFor([&] { return hasOpen(studio.pid(), device); }, 10s)) return true;
        }
        return false;
    };

    // Every tab, the health tab last so each entry changes from unselected to selected.
    for (const auto tab : {DrevonTab::surfaceScan, DrevonTab::integrityAndStress, DrevonTab::historyAndReports,
                           DrevonTab::settings, DrevonTab::healthOverview}) {
        ASSERT_TRUE(clickUntilRedrawn(places.tabs.at(tab), places.tabs.at(tab))) << rawValue(tab) << " never showed";
    }

    ASSERT_TRUE(clickUntilRedrawn(places.tabs.at(DrevonTab::surfaceScan), places.tabs.at(DrevonTab::surfaceScan)));
    const auto emptyField = person.grab(onScreen(places.targetField));
    ASSERT_TRUE(waitFor([&] { return person.hasKeyboard("Drevon"); }, patience)) << "the studio never had the keyboard";
    person.click(onScreen(places.targetField).center());
    person.type(device.string());
    ASSERT_TRUE(waitFor([&] { return person.grab(onScreen(places.targetField)) != emptyField; }, 10s))
        << "the typed path never showed";
    ASSERT_TRUE(scanUntilOpen()) << "the scan never opened " << device;
    person.click(onScreen(places.stopButton).center());
    ASSERT_TRUE(waitFor([&] { return !hasOpen(studio.pid(), device); }, patience)) << "the scan never stopped";

    ASSERT_TRUE(clickUntilRedrawn(places.tabs.at(DrevonTab::historyAndReports),
                                  places.tabs.at(DrevonTab::historyAndReports)));
    // Each report: its button opens the save dialog, which takes the file typed into it on Return;
    // the desktop is then asked to open the page or show the file's folder.
    const auto save = [&](const QRect& button, const std::string& name, const std::string& shown) {
        const auto file = exports / name;
        for (int attempt = 0; attempt < 10 && !person.windowOrigin(saveDialogTitle); ++attempt) {
            person.click(onScreen(button).center());
            waitFor([&] { return person.windowOrigin(saveDialogTitle).has_value(); }, 3s);
        }
        // Keys typed before the dialog has the keyboard would go to the studio window.
        if (!waitFor([&] { return person.hasKeyboard(saveDialogTitle); }, patience)) return false;
        // The dialog opens in the home folder with the proposed name selected: typed over it, the exports
        // folder's path names where it goes.
        person.type(file.string());
        person.pressKeys({XK_Return});
        return waitFor([&] { return fs::exists(file) && readFile(opened).find(shown) != std::string::npos; }, patience);
    };
    ASSERT_TRUE(save(places.htmlButton, "Drevon-Report.html", "Drevon-Report.html")) << "the HTML report was not saved";
    ASSERT_TRUE(save(places.jsonButton, "Drevon-Report.json", exports.string())) << "the JSON report was not saved";

    // Quitting mid-work: a second scan runs when Quit is picked from the menu bar with the mouse, and the question
    // it brings up is answered with its default, "Keep Running" (Return): the scan goes on.
    ASSERT_TRUE(clickUntilRedrawn(places.tabs.at(DrevonTab::surfaceScan), places.tabs.at(DrevonTab::surfaceScan)));
    ASSERT_TRUE(scanUntilOpen()) << "the second scan never opened";
    ASSERT_TRUE(waitFor([&] { return person.hasKeyboard("Drevon"); }, patience)) << "the studio lost the keyboard";
    ASSERT_TRUE(clickUntilRedrawn(places.applicationMenu, places.quitItem)) << "the application menu never opened";
    person.click(onScreen(places.quitItem).center());
    ASSERT_TRUE(waitFor([&] { return person.hasKeyboard(quitQuestionTitle); }, patience)) << "quitting never asked";
    person.pressKeys({XK_Return});
    ASSERT_TRUE(waitFor([&] { return !person.windowOrigin(quitQuestionTitle); }, patience)) << "the question stayed";
    EXPECT_TRUE(hasOpen(studio.pid(), device)) << "keeping it running stopped the scan";
    ASSERT_FALSE(studio.hasEnded());

    // Without a tray the window is the only way back: closing it quits, through the same question, answered
    // "Stop & Quit" this time (Tab moves to it).
    ASSERT_TRUE(person.requestClose("Drevon"));
    ASSERT_TRUE(waitFor([&] { return person.hasKeyboard(quitQuestionTitle); }, patience)) << "closing never asked";
    person.pressKeys({XK_Tab});
    person.pressKeys({XK_space});
    const auto run = studio.finish();
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    for (const auto* report : {"ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer"}) {
        EXPECT_EQ(run.standardError.find(report), std::string::npos) << run.standardError;
    }
    EXPECT_TRUE(fs::is_empty(temporary));
    // Nothing but the two reports: no half-written file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(exports), fs::directory_iterator()), 2);

    namespace report = drevon::DiskHealthReportBuilder;
    const auto bundle = host::decodeJson<report::BundleExport>(readFile(exports / "Drevon-Report.json"));
    const auto studioHere = testsupport::studioOnMachineFolder(machine);
    const auto& drives = studioHere->viewModel->driveReports();
    ASSERT_EQ(bundle.drives.size(), drives.size());
    for (std::size_t i = 0; i < drives.size(); ++i) EXPECT_EQ(bundle.drives[i].id, drives[i].id);
    ASSERT_TRUE(bundle.surfaceScan);
    EXPECT_TRUE(bundle.surfaceScan->wasCancelled);
    EXPECT_EQ(bundle.surfaceScan->targetPath, device.string());
    const auto page = readFile(exports / "Drevon-Report.html");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 200);
    EXPECT_NE(page.find("</html>"), std::string::npos);
    for (const auto& drive : drives) {
        EXPECT_NE(page.find(report::escapeHTML(drive.displayName())), std::string::npos) << drive.displayName();
    }

    ASSERT_TRUE(slowDevice->detach());
    slowDevice.reset();
    EXPECT_EQ(vyra::VyraChecksum::sha256(image), hashBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryMachine, StudioEndToEnd, ::testing::ValuesIn(testsupport::simulatedMachineNames()),
                         [](const auto& info) {
                             auto name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
