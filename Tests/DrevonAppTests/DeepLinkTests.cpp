#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

class DeepLinkTests : public StudioFixture {
protected:
    void SetUp() override {
        inspection->setDrives({makeDrive("disk2", "A"), makeDrive("disk3", "B")});
        refresh();
        viewModel().onOpenStudioRequested = [this] { ++openRequests; };
    }

    int openRequests = 0;
};

TEST_F(DeepLinkTests, EveryLinkOpensTheStudioOnItsTabAndStartsNothing) {
    const struct {
        SmartURLCommand command;
        DrevonTab tab;
    } cases[] = {
        {SmartURLCommand::openHealth(std::nullopt), DrevonTab::healthOverview},
        {SmartURLCommand::openSurface(std::nullopt), DrevonTab::surfaceScan},
        {SmartURLCommand::openIntegrity(), DrevonTab::integrityAndStress},
        {SmartURLCommand::openHistory(), DrevonTab::historyAndReports},
        {SmartURLCommand::openSettings(), DrevonTab::settings},
        {SmartURLCommand::runAudit(), DrevonTab::historyAndReports},
    };
    auto& studio = viewModel();
    const int inspectionsBefore = inspection->inspections();
    int expectedOpens = 0;
    for (const auto& link : cases) {
        studio.setActiveTab(DrevonTab::settings == link.tab ? DrevonTab::healthOverview : DrevonTab::settings);
        studio.handleURLCommand(link.command);
        EXPECT_EQ(studio.activeTab(), link.tab) << rawValue(link.tab);
        EXPECT_EQ(openRequests, ++expectedOpens);
    }
    scheduler.advance(std::chrono::hours(1));
    EXPECT_EQ(inspection->inspections(), inspectionsBefore);
    EXPECT_FALSE(studio.hasActiveLongRunningWork());
    EXPECT_FALSE(studio.isLoadingDrives());
}

TEST_F(DeepLinkTests, ALinkSelectsOnlyADriveThatIsKnown) {
    auto& studio = viewModel();
    studio.handleURLCommand(SmartURLCommand::openHealth("disk3"));
    EXPECT_EQ(studio.selectedDriveID(), "disk3");
    studio.handleURLCommand(SmartURLCommand::openHealth("disk99"));
    EXPECT_EQ(studio.selectedDriveID(), "disk3");
}

TEST_F(DeepLinkTests, ALinkedScanTargetIsShownOnlyWhenItIsAFileOrFolderAndNeverADevice) {
    testsupport::writeFile(folder / "image.dmg", "x");
    std::filesystem::create_symlink("/dev/null", folder / "to-device");
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        {folder.path().string(), true},
        {(folder / "image.dmg").string(), true},
        {"/dev/disk2", false},
        {"/dev/null", false},
        {(folder / "to-device").string(), false},
        {(folder / "missing").string(), false},
        {"relative/folder", false},
    };
    auto& studio = viewModel();
    for (const auto& link : cases) {
        studio.setSurfaceCustomPath("/chosen/by/user");
        studio.handleURLCommand(SmartURLCommand::openSurface(link.path));
        EXPECT_EQ(studio.activeTab(), DrevonTab::surfaceScan);
        EXPECT_EQ(studio.surfaceCustomPath(), link.accepted ? link.path : "/chosen/by/user") << link.path;
        EXPECT_EQ(studio.surfaceCustomPathFromLink(), link.accepted) << link.path;
        EXPECT_EQ(studio.toastIsError() && studio.toastMessage().has_value(), !link.accepted) << link.path;
        scheduler.advance(std::chrono::seconds(5));  // the toast goes
    }
    studio.setSurfaceCustomPath("/mine");
    EXPECT_FALSE(studio.surfaceCustomPathFromLink());
    studio.handleURLCommand(SmartURLCommand::openSurface(std::nullopt));
    EXPECT_EQ(studio.surfaceCustomPath(), "/mine");
}

TEST_F(DeepLinkTests, AMenuBarRowSelectsItsDriveOnTheHealthTab) {
    auto& studio = viewModel();
    studio.setActiveTab(DrevonTab::settings);
    studio.openDriveFromMenuBar("disk3");
    EXPECT_EQ(studio.selectedDriveID(), "disk3");
    EXPECT_EQ(studio.activeTab(), DrevonTab::healthOverview);
    EXPECT_EQ(openRequests, 1);
}

}  // namespace
}  // namespace drevon::app::testing
