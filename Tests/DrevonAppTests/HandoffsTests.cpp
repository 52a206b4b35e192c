#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"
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

TEST_F(HandoffsTests, WithoutTheRescueApplicationNothingIsOpened) {
    auto& studio = viewModel();
    studio.openInPelorin("disk5");
    EXPECT_EQ(studio.toastMessage(), "Pelorin is not installed in ~/Applications yet.");
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_TRUE(desktop->openedURLs.empty());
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
        } else {
            EXPECT_TRUE(desktop->openedURLs.empty()) << c.diskID.value_or("none");
            EXPECT_EQ(workspace->openedApplications.size(), 1u) << c.diskID.value_or("none");
        }
        EXPECT_EQ(studio.toastMessage(), "Opened Pelorin for emergency data recovery & cloning.");
        EXPECT_FALSE(studio.toastIsError());
    }
}

TEST_F(HandoffsTests, ARescueLinkNobodyTakesIsAnErrorThatSaysHowToGetPelorinToTakeIt) {
    installPelorin();
    desktop->urlHandlerPresent = false;
    auto& studio = viewModel();
    studio.openInPelorin("disk5");
    scheduler.runReady();
    EXPECT_EQ(desktop->openedURLs, std::vector<std::string>{"pelorin://carve?source=/dev/rdisk5"});
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_TRUE(studio.toastMessage().value_or("").starts_with("Pelorin could not be opened"));
    EXPECT_NE(studio.toastMessage().value_or("").find("x-scheme-handler/pelorin"), std::string::npos);
}

TEST_F(HandoffsTests, TheInstallCommandReplacesTheClipboard) {
    auto& studio = viewModel();
    studio.copySmartctlInstallCommand();
    EXPECT_EQ(desktop->copiedTexts, std::vector<std::string>{"sudo apt install smartmontools"});
    EXPECT_EQ(studio.toastMessage(), "Copied `sudo apt install smartmontools` to clipboard.");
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
