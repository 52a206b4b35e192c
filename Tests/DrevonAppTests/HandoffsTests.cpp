#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "DrevonApp/App/QtStudioDesktop.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "Support/WaitFor.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/System/XdgAutostartLoginItem.hpp"

namespace drevon::app::testing {
namespace {

class HandoffsTests : public StudioFixture {
protected:
    // The rescue application, installed in this test's own home folder.
    void installPelorin() {
        const auto launcher = folder / "home" / "Applications" / "Pelorin.app" / "Contents" / "MacOS" / "Pelorin";
        testsupport::writeFile(launcher, "#!/bin/sh\n");
        ::chmod(launcher.c_str(), 0755);
    }

    testsupport::ScopedEnv home{"HOME", (folder / "home").string()};
};

// Without the bundle in ~/Applications the application cannot be started; a link still goes to whatever the
// desktop hands pelorin:// links to, wherever that is installed.
TEST_F(HandoffsTests, WithoutTheBundleOnlyALinkIsHandedOn) {
    auto& studio = viewModel();
    studio.openInPelorin(std::nullopt);
    // A word joiner after the slash keeps the folder's name whole in a wrapped toast.
    EXPECT_EQ(studio.toastMessage(), "Pelorin is not installed in ~/\u2060Applications yet.");
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_TRUE(workspace->openedApplications.empty());
    EXPECT_TRUE(desktop->openedURLs.empty());

    studio.openInPelorin("disk5");
    EXPECT_EQ(desktop->openedURLs, std::vector<std::string>{"pelorin://carve?source=/dev/rdisk5"});
    desktop->answerOpenings(vyra::VyraLinkOutcome::noApplication);
    scheduler.runReady();
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_TRUE(workspace->openedApplications.empty());
}

TEST_F(HandoffsTests, TheRescueLinkNamesOnlyAWholeDisksRawDeviceElseTheApplicationIsJustStarted) {
    installPelorin();
    struct Case {
        std::optional<std::string> diskID;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases{
        {"disk5", "pelorin://carve?source=/dev/rdisk5"},
        {std::nullopt, std::nullopt},
        {"disk5s2", std::nullopt},
        {"disk5&source=/dev/rdisk0", std::nullopt},
        {"disk05", std::nullopt},
        {"", std::nullopt},
    };
    auto& studio = viewModel();
    for (const auto& c : cases) {
        desktop->openedURLs.clear();
        workspace->openedApplications.clear();
        studio.openInPelorin(c.diskID);
        scheduler.runReady();
        if (c.link) {
            EXPECT_EQ(desktop->openedURLs, std::vector<std::string>{*c.link});
            EXPECT_TRUE(workspace->openedApplications.empty());
            desktop->answerOpenings(vyra::VyraLinkOutcome::opened);
            scheduler.runReady();
        } else {
            EXPECT_TRUE(desktop->openedURLs.empty()) << c.diskID.value_or("none");
            EXPECT_EQ(workspace->openedApplications.size(), 1u) << c.diskID.value_or("none");
        }
        EXPECT_EQ(studio.toastMessage(), "Opened Pelorin for emergency data recovery & cloning.");
        EXPECT_FALSE(studio.toastIsError());
    }
}

// The desktop answers when its opener has ended, seconds later, or first when the application runs and again when
// it then failed: until then the studio says it is opening, and only an opened link that stays opened is a success.
TEST_F(HandoffsTests, ARescueLinkIsReportedOpenedOnlyWhenTheDesktopSaysSo) {
    installPelorin();
    using Outcome = vyra::VyraLinkOutcome;
    struct Case {
        std::vector<Outcome> answers;  // in the order the desktop gives them
        std::string_view saying;
    };
    const std::vector<Case> cases{
        {{Outcome::noApplication}, "no application on this desktop takes pelorin:// links"},
        {{Outcome::browserOnly}, "to a web browser, not to Pelorin"},
        {{Outcome::failed}, "the desktop's opener reported a failure"},
        {{Outcome::applicationFailed}, "the application this desktop started for pelorin:// links ended with a failure"},
        {{Outcome::opened, Outcome::applicationFailed},
         "the application this desktop started for pelorin:// links ended with a failure"},
    };
    auto& studio = viewModel();
    for (const auto& c : cases) {
        studio.openInPelorin("disk5");
        scheduler.advance(std::chrono::seconds(8));
        EXPECT_EQ(studio.toastMessage(), "Opening Pelorin…");
        EXPECT_EQ(studio.toastTone(), ToastTone::pending);
        desktop->answerOpenings(c.answers.front());
        scheduler.runReady();
        for (std::size_t i = 1; i < c.answers.size(); ++i) {
            EXPECT_EQ(studio.toastMessage(), "Opened Pelorin for emergency data recovery & cloning.");
            desktop->answerOpeningsAgain(c.answers[i]);
            scheduler.runReady();
        }
        EXPECT_TRUE(studio.toastIsError());
        EXPECT_NE(studio.toastMessage().value_or("").find(c.saying), std::string::npos) << *studio.toastMessage();
    }
}

// The studio on the real desktop opener: the stand-in's xdg-mime names the application each case declares, and its
// xdg-open runs it, or fails after seconds as one that walks its browser list does. Whatever it said first, no
// success is left standing.
TEST_F(HandoffsTests, OnTheDesktopNeitherAFailingOpenerOrApplicationNorABrowserCountsAsPelorin) {
    testsupport::qtApplication();
    installPelorin();
    const std::string own = "com.brantovel.pelorin.desktop";
    struct Case {
        std::string name;
        std::optional<std::string> handlerEntry;
        std::string opener;  // the stand-in's xdg-open, when not one that fails after seconds
        std::string saying;
    };
    const std::vector<Case> cases{
        {"an application of its own, the opener finding no way after seconds", own, {},
         "no application on this desktop takes pelorin:// links"},
        {"an application of its own that fails at once", own, "#!/bin/sh\nfalse \"$1\" && exit 0\nexit 4\n",
         "the application this desktop started for pelorin:// links ended with a failure"},
        {"a browser declared for pelorin:// links", "chromium.desktop", {}, "to a web browser, not to Pelorin"},
        {"an entry of its own that starts the browser", "pelorin-in-browser.desktop", {},
         "to a web browser, not to Pelorin"},
        {"nothing declared", std::nullopt, {}, "no application on this desktop takes pelorin:// links"},
    };
    for (const auto& c : cases) {
        testsupport::DesktopOpenerStandIn desktopStandIn(3, std::chrono::milliseconds(4500));
        desktopStandIn.declareApplication(own, "pelorin-launcher", "Utility;");
        desktopStandIn.declareApplication("chromium.desktop", "chromium", "Network;WebBrowser;");
        desktopStandIn.declareApplication("pelorin-in-browser.desktop", "chromium", "Utility;");
        // Runs past two of the opener's looks (every 3 s), so a slow start of it is still seen.
        testsupport::writeFile(desktopStandIn.programs() / "pelorin-launcher", "#!/bin/sh\nsleep 6.5\nexit 1\n");
        if (!c.opener.empty()) testsupport::writeFile(desktopStandIn.programs() / "xdg-open", c.opener);
        if (c.handlerEntry) desktopStandIn.setDefault("x-scheme-handler/pelorin", *c.handlerEntry);
        studioDesktop = std::make_shared<QtStudioDesktop>();
        destroyViewModel();
        auto& studio = viewModel();
        std::vector<std::string> toasts;
        QObject::connect(&studio, &RedidIvuzuvViewModel::toastChanged, &studio,
                         [&] { toasts.push_back(studio.toastMessage().value_or("")); });
        studio.openInPelorin("disk5");
        testsupport::waitFor(
            [&] {
                QCoreApplication::processEvents();
                scheduler.runReady();
                return studio.toastIsError();
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(studio.toastIsError()) << c.name;
        EXPECT_NE(studio.toastMessage().value_or("").find(c.saying), std::string::npos)
            << c.name << ": " << studio.toastMessage().value_or("");
        if (c.opener.empty()) {
            // Only a link with an application of its own reaches the opener.
            const std::size_t handedToOpener = c.handlerEntry == own ? 1 : 0;
            EXPECT_EQ(desktopStandIn.opened(handedToOpener).size(), handedToOpener) << c.name;
        } else {
            EXPECT_EQ(std::find(toasts.begin(), toasts.end(), "Opened Pelorin for emergency data recovery & cloning."),
                      toasts.end())
                << "an application that failed before it was seen was said to hold the link";
        }
    }
}

// The rescue application is started through a launcher script that `exec`s its program, as packaged applications
// are: the studio says it opened as soon as that program holds the link, and its end much later, with a failure
// (closed, crashed, the session ended), is not taken for a failure to open.
TEST_F(HandoffsTests, ARescueApplicationStartedThroughALauncherIsOpenedAndItsLaterEndIsNoFailure) {
    testsupport::qtApplication();
    installPelorin();
    testsupport::DesktopOpenerStandIn desktopStandIn;
    desktopStandIn.declareApplication("com.brantovel.pelorin.desktop", "pelorin-launcher", "Utility;");
    desktopStandIn.setDefault("x-scheme-handler/pelorin", "com.brantovel.pelorin.desktop");
    const auto release = desktopStandIn.programs() / "release";
    const auto program = desktopStandIn.programs() / "lib" / "pelorin";
    testsupport::writeFile(program, "#!/bin/sh\nuntil [ -e '" + release.string() + "' ]; do sleep 0.05; done\nexit 1\n");
    ::chmod(program.c_str(), 0755);
    testsupport::writeFile(desktopStandIn.programs() / "pelorin-launcher",
                           "#!/bin/sh\nexec " + program.string() + " \"$@\"\n");
    testsupport::writeFile(desktopStandIn.programs() / "xdg-open",
                           "#!/bin/sh\npelorin-launcher \"$1\" && exit 0\nexit 4\n");
    studioDesktop = std::make_shared<QtStudioDesktop>();
    destroyViewModel();
    auto& studio = viewModel();
    std::vector<std::string> toasts;
    QObject::connect(&studio, &RedidIvuzuvViewModel::toastChanged, &studio,
                     [&] { toasts.push_back(studio.toastMessage().value_or("")); });
    const std::string opened = "Opened Pelorin for emergency data recovery & cloning.";
    studio.openInPelorin("disk5");
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            scheduler.runReady();
            return studio.toastMessage() != "Opening Pelorin…";
        },
        std::chrono::seconds(20));
    EXPECT_EQ(studio.toastMessage(), opened);

    testsupport::writeFile(release, "");
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            scheduler.runReady();
            return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
        },
        std::chrono::seconds(20));
    EXPECT_EQ(toasts, (std::vector<std::string>{"Opening Pelorin…", opened}));
}

TEST_F(HandoffsTests, TheInstallCommandReplacesTheClipboard) {
    auto& studio = viewModel();
    studio.copySmartctlInstallCommand();
    EXPECT_EQ(desktop->copiedTexts, std::vector<std::string>{"sudo apt install smartmontools"});
    EXPECT_EQ(studio.toastMessage(), "Copied “sudo apt install smartmontools” to clipboard.");
}

TEST_F(HandoffsTests, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
    auto item = std::make_shared<vyra::XdgAutostartLoginItem>(vyra::XdgAutostartLoginItem::mainApp());
    loginItem = item;
    auto& studio = viewModel();
    studio.setLaunchAtLogin(true);
    EXPECT_TRUE(std::filesystem::is_regular_file(item->entryFile()));
    EXPECT_TRUE(item->entryFile().string().starts_with((folder / "config" / "autostart").string()));
    EXPECT_TRUE(studio.launchAtLoginEnabled());
    EXPECT_EQ(studio.toastMessage(), "Drevon will now start quietly at login.");
    studio.setLaunchAtLogin(false);
    EXPECT_FALSE(std::filesystem::exists(item->entryFile()));
    EXPECT_FALSE(studio.launchAtLoginEnabled());
    EXPECT_EQ(studio.toastMessage(), "Launch at login disabled.");
    EXPECT_FALSE(studio.toastIsError());
}

TEST_F(HandoffsTests, ARefusedRegistrationIsAnErrorAndTheSwitchFollowsTheSystem) {
    // The autostart folder cannot be made: a file stands where it should be.
    testsupport::writeFile(folder / "config" / "autostart", "");
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
    loginItem = std::make_shared<vyra::XdgAutostartLoginItem>(vyra::XdgAutostartLoginItem::mainApp());
    auto& studio = viewModel();
    studio.setLaunchAtLogin(true);
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_FALSE(studio.toastMessage()->empty());
    EXPECT_FALSE(studio.launchAtLoginEnabled());
}

class AwaitingApprovalLoginItem final : public vyra::VyraLoginItemService {
public:
    vyra::VyraLoginItemStatus status() const override { return vyra::VyraLoginItemStatus::requiresApproval; }
    void registerItem() override {}
    void unregisterItem() override {}
};

TEST_F(HandoffsTests, ARegistrationAwaitingApprovalReadsAsDisabled) {
    loginItem = std::make_shared<AwaitingApprovalLoginItem>();
    auto& studio = viewModel();
    studio.setLaunchAtLogin(true);
    EXPECT_FALSE(studio.launchAtLoginEnabled());
    EXPECT_EQ(studio.toastMessage(), "Launch at login disabled.");
    EXPECT_FALSE(studio.toastIsError());
}

}  // namespace
}  // namespace drevon::app::testing
