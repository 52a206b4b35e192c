// The program's shell platform, offscreen: its menu bar, the quit question and a desktop without a hot-key
// service.
#include <cstdlib>

#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/App/QtShellPlatform.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app {
namespace {

class QtShellPlatformTests : public ::testing::Test {
protected:
    void SetUp() override { testsupport::qtApplication(); }

    // Answers the next modal question by pressing the button that shows `title`. A button's "&" marks its
    // mnemonic unless doubled; no button of the question may have one, or an "&" of its title would vanish.
    static void pressWhenAsked(QString title, QString* seenText) {
        QTimer::singleShot(0, [title, seenText] {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(alert);
            const auto shown = [](QAbstractButton* button) { return button->text().replace("&&", "&"); };
            *seenText = alert->text() + "|" + alert->informativeText() + "|" + shown(alert->defaultButton());
            for (auto* button : alert->buttons()) {
                EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << button->text().toStdString();
                if (shown(button) == title) button->click();
            }
        });
    }

    ManualScheduler scheduler;
    QtShellPlatform platform{scheduler, {}, {}};
};

TEST_F(QtShellPlatformTests, TheQuitQuestionDefaultsToKeepRunning) {
    const QuitQuestion question{"Work runs", "Quit anyway?", "Keep Running", "Stop & Quit"};
    QString seen;
    const auto runs = [] { return true; };
    pressWhenAsked("Stop & Quit", &seen);
    EXPECT_TRUE(platform.askToStopAndQuit(question, runs));
    EXPECT_EQ(seen, "Work runs|Quit anyway?|Keep Running");
    pressWhenAsked("Keep Running", &seen);
    EXPECT_FALSE(platform.askToStopAndQuit(question, runs));
}

TEST_F(QtShellPlatformTests, TheQuitQuestionClosesWhenTheWorkItAsksAboutEndsAndTheQuitGoesAhead) {
    const QuitQuestion question{"Work runs", "Quit anyway?", "Keep Running", "Stop & Quit"};
    bool working = true;
    int looks = 0;
    bool askedWhileWorking = false;
    QTimer::singleShot(0, [&] {
        askedWhileWorking = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
    });
    // The work ends only after the question has looked at it a few times and stayed open.
    EXPECT_TRUE(platform.askToStopAndQuit(question, [&] {
        if (++looks == 3) working = false;
        return working;
    }));
    EXPECT_TRUE(askedWhileWorking);
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtShellPlatformTests, TheMenuBarIsKeptForTheWindowAndAHotKeyWithoutADesktopServiceIsRefused) {
    EXPECT_EQ(platform.mainMenu(), nullptr);
    vyra::VyraAppMenuSetup setup;
    setup.appName = "Drevon";
    setup.language = [] { return vyra::VyraLanguage::en; };
    const auto menu = platform.installMainMenu(setup);
    ASSERT_NE(platform.mainMenu(), nullptr);
    EXPECT_NE(platform.mainMenu()->mainMenu(), nullptr);
    // Without an X11 display there is nothing to grab keys on.
    if (std::getenv("DISPLAY") == nullptr) {
        EXPECT_FALSE(platform.registerHotkey({.keyCode = 1, .carbonModifiers = 0x1A00}, [] {}));
    }
}

}  // namespace
}  // namespace drevon::app
