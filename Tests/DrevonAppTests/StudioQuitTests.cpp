// Quitting while a surface scan reads a medium whose every read is slow and fails, the way the program is wired
// (its shell platform, window, menu, quit question and termination signals, on its event loop), for every way to
// quit and every answer to the question: "Stop & Quit" quits at the first answer, "Keep Running" and Escape leave
// the scan reading and the window open, and SIGTERM quits without asking, also while the question is open.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <optional>
#include <string>

#include "DrevonApp/App/DrevonAppDelegate.hpp"
#include "DrevonApp/App/QtScheduler.hpp"
#include "DrevonApp/App/QtShellPlatform.hpp"
#include "DrevonApp/App/QuitQuestionAlert.hpp"
#include "DrevonApp/App/TerminationSignals.hpp"
#include "DrevonApp/Controllers/StudioShellFactories.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "Support/SlowFailingMedium.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Design/VyraApplicationTermination.hpp"

namespace drevon::app::testing {
namespace {

using namespace std::chrono_literals;

enum class Way { menu, shortcut, closeButton, sigterm };
enum class Answer { stopAndQuit, keepRunning, escape, sigterm, none };

struct QuitCase {
    Way way;
    Answer answer;
};

std::string nameOf(const QuitCase& c) {
    static constexpr const char* ways[] = {"Menu", "Shortcut", "CloseButton", "Sigterm"};
    static constexpr const char* answers[] = {"StopAndQuit", "KeepRunning", "Escape", "Sigterm", "NoQuestion"};
    return std::string(ways[static_cast<int>(c.way)]) + answers[static_cast<int>(c.answer)];
}

// What the test itself ends the event loop with once the scan was seen reading on after the answer.
constexpr int keptRunning = -1;
// Ends a loop nothing else ended; only a broken quit gets there.
constexpr int hung = -2;

class StudioQuitTests : public StudioFixture, public ::testing::WithParamInterface<QuitCase> {
protected:
    void SetUp() override {
        testsupport::qtApplication();
        // As the program: the studio lives on in its status item after its window closes.
        QApplication::setQuitOnLastWindowClosed(false);
        std::ofstream(image_).close();
        std::filesystem::resize_file(image_, 8 << 20);
    }

    void TearDown() override { QApplication::setQuitOnLastWindowClosed(true); }

    // The window's menu item that quits: the last one of the application menu.
    static QAction* quitItem(vyra::VyraAppMenuController& menu) {
        auto* application = menu.mainMenu()->actions().front()->menu();
        emit application->aboutToShow();
        return application->actions().back();
    }

    testsupport::SlowFailingMedium medium_{std::chrono::microseconds(500)};
    pelorin::ScopedRawReadSeam seam_{medium_};
    std::filesystem::path image_ = folder / "disk.img";
};

TEST_P(StudioQuitTests, EveryWayToQuitTakesOneAnswerAndDoesWhatItSays) {
    const auto c = GetParam();
    QtScheduler mainThread;
    RedidIvuzuvWindowController* window = nullptr;
    vyra::VyraAppMenuController* menu = nullptr;
    QtShellPlatform platform(
        mainThread,
        [&](RedidIvuzuvViewModel& viewModel, vyra::VyraAppMenuController* windowMenu) {
            auto made = std::make_unique<RedidIvuzuvWindowController>(viewModel, windowMenu);
            window = made.get();
            menu = windowMenu;
            return made;
        },
        makeMenuBarStatusItem);
    auto scanning = services();
    scanning.surfaceScanner = std::make_shared<LatencySurfaceScanEngine>();
    DrevonAppDelegate delegate(mainThread, scanning, platform);
    // Wired as the program wires them.
    vyra::VyraApplicationTermination::setShouldTerminate(
        [&] { return delegate.applicationShouldTerminate() == DrevonAppDelegate::TerminateReply::terminateNow; });
    const TerminationSignals termination([](int signal) { QCoreApplication::exit(128 + signal); });
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(menu, nullptr);
    auto& studio = delegate.viewModel();
    studio.setSurfaceCustomPath(image_.string());
    studio.setSurfaceScanMode(SurfaceScanMode::fullLinear);
    studio.startSurfaceScan();
    ASSERT_TRUE(studio.isSurfaceScanning()) << studio.surfaceErrorText().value_or("");
    ASSERT_TRUE(medium_.waitForReads(5));

    int questions = 0;
    std::optional<std::size_t> readsAtAnswer;
    QTimer look;
    look.setInterval(10ms);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (readsAtAnswer && (c.answer == Answer::keepRunning || c.answer == Answer::escape)) {
            // The scan goes on after the question was answered: the loop is ended here, not by the studio.
            if (medium_.reads() > *readsAtAnswer + 20) QCoreApplication::exit(keptRunning);
            return;
        }
        auto* alert = dynamic_cast<QuitQuestionAlert*>(QApplication::activeModalWidget());
        if (!alert || alert->property("answered").toBool()) return;
        alert->setProperty("answered", true);
        ++questions;
        readsAtAnswer = medium_.reads();
        switch (c.answer) {
            case Answer::stopAndQuit: alert->stopAndQuitButton()->click(); break;
            case Answer::keepRunning: alert->keepRunningButton()->click(); break;
            case Answer::escape: QTest::keyClick(alert, Qt::Key_Escape); break;
            case Answer::sigterm: ::raise(SIGTERM); break;
            case Answer::none: break;
        }
    });
    look.start();
    QTimer::singleShot(0, [&] {
        auto* shown = window->window();
        switch (c.way) {
            case Way::menu: quitItem(*menu)->trigger(); break;
            case Way::shortcut:
                QApplication::setActiveWindow(shown);
                QTest::keyClick(shown, Qt::Key_Q, Qt::ControlModifier);
                break;
            case Way::closeButton: shown->close(); break;
            case Way::sigterm: ::raise(SIGTERM); break;
        }
    });
    QTimer::singleShot(2min, [] { QCoreApplication::exit(hung); });
    const int status = QApplication::exec();
    look.stop();

    const bool quits = c.answer == Answer::stopAndQuit || c.answer == Answer::sigterm || c.way == Way::sigterm;
    const int expected = c.answer == Answer::stopAndQuit ? 0 : quits ? 128 + SIGTERM : keptRunning;
    EXPECT_EQ(status, expected);
    EXPECT_EQ(questions, c.way == Way::sigterm ? 0 : 1) << "asked more than once, or not at all";
    if (!quits) {
        EXPECT_TRUE(window->window()->isVisible()) << "the window went although the work goes on";
    }

    // What the program does once its event loop has ended: stop the work and wait for it.
    vyra::VyraApplicationTermination::setShouldTerminate({});
    delegate.applicationWillTerminate();
    ASSERT_TRUE(studio.waitForWork(2min)) << "the scan never ended";
}

INSTANTIATE_TEST_SUITE_P(EveryWayAndAnswer, StudioQuitTests,
                         ::testing::Values(QuitCase{Way::menu, Answer::stopAndQuit},
                                           QuitCase{Way::menu, Answer::keepRunning},
                                           QuitCase{Way::menu, Answer::escape},
                                           QuitCase{Way::menu, Answer::sigterm},
                                           QuitCase{Way::shortcut, Answer::stopAndQuit},
                                           QuitCase{Way::shortcut, Answer::keepRunning},
                                           QuitCase{Way::shortcut, Answer::escape},
                                           QuitCase{Way::closeButton, Answer::stopAndQuit},
                                           QuitCase{Way::closeButton, Answer::keepRunning},
                                           QuitCase{Way::closeButton, Answer::escape},
                                           QuitCase{Way::sigterm, Answer::none}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace drevon::app::testing
