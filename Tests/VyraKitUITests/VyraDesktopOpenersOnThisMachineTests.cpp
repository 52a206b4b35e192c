// The desktop's openers as they run on this machine: as root beside programs another account planted, as an
// ordinary account, and with the machine's own opener and Chromium, whose packaged launcher `exec`s the browser.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QProcess>
#include <QToolTip>
#include <QUrl>

#include <memory>
#include <optional>

#include "Support/OrdinaryAccountRun.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/MachineBrowserDesktop.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraFileManagerReveal.hpp"
#include "VyraKit/Design/VyraLinkOpener.hpp"

namespace {

using Outcome = vyra::VyraLinkOutcome;
constexpr uid_t nobody = 65534;
const std::string carve = "pelorin://carve?source=/dev/rdisk5";

// The answers given so far, once there are `count` of them or 30 s have passed.
std::vector<Outcome> answersOf(const std::shared_ptr<std::vector<Outcome>>& answers, std::size_t count) {
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return answers->size() >= count;
        },
        std::chrono::seconds(30));
    return *answers;
}

std::shared_ptr<std::vector<Outcome>> openLink(const std::string& link,
                                           std::chrono::milliseconds patience = std::chrono::seconds(3)) {
    auto answers = std::make_shared<std::vector<Outcome>>();
    vyra::VyraLinkOpener::open(link, [answers](Outcome outcome) { answers->push_back(outcome); }, patience);
    return answers;
}

// Another account has put an opener, a MIME query, a bus client and a browser of its own first on the PATH it
// left to root (sudo -E), and named its browser in BROWSER: none of them runs when root opens a link or shows a
// file, and root's own tools do the work.
TEST(VyraDesktopOpenersAsRoot, ProgramsAnotherAccountPlantedOnThePathNeverRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root";
    testsupport::qtApplication();
    testsupport::DesktopOpenerStandIn desktop;
    desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
    desktop.setDefault("x-scheme-handler/pelorin", "pelorin.desktop");
    // Root's own opener does what xdg-open does: it asks its MIME query by name and runs the BROWSER it is given.
    const auto openerLog = desktop.programs().parent_path() / "opened";
    testsupport::writeFile(desktop.programs() / "xdg-open",
                           "#!/bin/sh\nxdg-mime query default x-scheme-handler/pelorin > /dev/null\n"
                           "[ -n \"$BROWSER\" ] && $BROWSER \"$1\"\nprintf '%s\\n' \"$1\" >> '" +
                               openerLog.string() + "'\nexit 0\n");
    testsupport::TempDir planted{"planted"};
    testsupport::makeFolder(planted / "bin", nobody, 0755);
    const auto ran = planted / "ran";
    for (const auto* name : {"xdg-open", "xdg-mime", "dbus-send", "browser"}) {
        const auto program = planted / "bin" / name;
        testsupport::writeFile(program, "#!/bin/sh\necho \"$0\" >> '" + ran.string() + "'\nexit 0\n");
        ASSERT_EQ(::chown(program.c_str(), nobody, nobody), 0);
        ::chmod(program.c_str(), 0755);
    }
    testsupport::ScopedEnv path("PATH", (planted / "bin").string() + ":" + std::getenv("PATH"));
    testsupport::ScopedEnv browser("BROWSER", (planted / "bin" / "browser").string());
    testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (planted / "no-bus").string());

    EXPECT_EQ(answersOf(openLink(carve), 1), std::vector{Outcome::opened});
    const auto file = planted / "saved report.json";
    testsupport::writeFile(file, "{}");
    auto shown = std::make_shared<std::vector<Outcome>>();
    vyra::VyraFileManagerReveal::selectFile(file, [shown](Outcome outcome) { shown->push_back(outcome); });
    EXPECT_EQ(answersOf(shown, 1), std::vector{Outcome::opened});

    EXPECT_EQ(desktop.opened(2), (std::vector<QUrl>{QUrl(QString::fromStdString(carve)),
                                                    QUrl::fromLocalFile(QString::fromStdString(planted.path()))}));
    EXPECT_FALSE(std::filesystem::exists(ran)) << testsupport::readFile(ran);
}

// The test above runs this one as nobody: an ordinary account's openers are found on its own PATH, in its own
// folders, and keep working.
TEST(VyraDesktopOpenersAsAccount, AnOrdinaryAccountsOpenersAreWhatItsPathNames) {
    if (::geteuid() == 0) GTEST_SKIP() << "runs as an ordinary account, from the test that re-runs it so";
    testsupport::qtApplication();
    testsupport::DesktopOpenerStandIn desktop;
    desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
    desktop.setDefault("x-scheme-handler/pelorin", "pelorin.desktop");
    EXPECT_EQ(answersOf(openLink(carve), 1), std::vector{Outcome::opened});
    EXPECT_EQ(desktop.opened(1), std::vector{QUrl(QString::fromStdString(carve))});
}

TEST(VyraDesktopOpenersAsRoot, AnOrdinaryAccountsOpenersKeepWorking) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root, which re-runs it as nobody";
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    testsupport::ProgramOptions options;
    options.environment["QT_QPA_PLATFORM"] = "offscreen";
    const auto run = testsupport::runAsNobody(
        std::filesystem::read_symlink("/proc/self/exe"),
        {"--gtest_filter=VyraDesktopOpenersAsAccount.AnOrdinaryAccountsOpenersAreWhatItsPathNames"}, {}, options);
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << run.standardOutput;
}

// The machine's xdg-open, its MIME query and Chromium, started through Debian's launcher script that `exec`s the
// browser: the saved HTML report, the rescue application's link (its own launcher `exec`s that launcher in turn)
// and the feedback page are each opened as soon as the browser holds them, and stay opened when it ends.
TEST(VyraDesktopOpenersWithTheMachinesBrowser, ALinkIsOpenedWhileTheBrowserItsLauncherBecameHoldsIt) {
    if (const auto why = testsupport::MachineBrowserDesktop::unavailable()) GTEST_SKIP() << *why;
    testsupport::qtApplication();
    testsupport::MachineBrowserDesktop desktop;
    const auto report = desktop.folder() / "Drevon Report.html";
    testsupport::writeFile(report, "<!DOCTYPE html>\n<html><head><title>Report</title></head><body>ok</body></html>\n");
    struct Case {
        std::string name;
        std::string link;
        std::string held;  // what the browser is handed
    };
    const auto reportLink = QUrl::fromLocalFile(QString::fromStdString(report.string())).toString(QUrl::FullyEncoded);
    const std::vector<Case> cases{
        {"the HTML report", reportLink.toStdString(), report.string()},
        {"the rescue link", carve, carve},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answers = openLink(c.link, std::chrono::milliseconds(500));
        EXPECT_EQ(answersOf(answers, 1), std::vector{Outcome::opened});
        EXPECT_FALSE(desktop.browsersHolding(c.held).empty()) << "said to be opened with no browser holding it";
        desktop.endBrowsers();
        testsupport::waitFor(
            [] {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
            },
            std::chrono::seconds(20));
        EXPECT_EQ(*answers, std::vector{Outcome::opened}) << "the browser's end was taken for a failure to open";
    }

    // The feedback page, on this machine only: nothing leaves it.
    vyra::VyraFeedbackService::openInBrowser("Drevon", vyra::VyraAppVersion{"2.3.0", "41"},
                                             vyra::VyraFeedbackKind::bug, vyra::VyraLanguage::en,
                                             std::string("http://127.0.0.1:9/"));
    ASSERT_TRUE(QToolTip::isVisible());
    testsupport::waitFor(
        [] {
            QCoreApplication::processEvents();
            return !QToolTip::isVisible();
        },
        std::chrono::seconds(30));
    EXPECT_FALSE(QToolTip::isVisible()) << "no answer came";
    for (auto* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->objectName() == "feedbackPageNotOpened" && widget->isVisible()) << "a browser took it";
    }
}

}  // namespace
