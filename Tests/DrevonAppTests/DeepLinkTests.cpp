#include <functional>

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
    // A file handed over by a later start ("Drevon /dev/vda") is outside input as much as a link is.
    const std::function<void(const std::string&)> ways[] = {
        [&](const std::string& path) { studio.handleURLCommand(SmartURLCommand::openSurface(path)); },
        [&](const std::string& path) { studio.openOutsideScanTarget(path); },
    };
    for (const auto& handOver : ways) {
        for (const auto& link : cases) {
            studio.setSurfaceCustomPath("/chosen/by/user");
            studio.setActiveTab(DrevonTab::healthOverview);
            handOver(link.path);
            EXPECT_EQ(studio.activeTab(), DrevonTab::surfaceScan);
            EXPECT_EQ(studio.surfaceCustomPath(), link.accepted ? link.path : "/chosen/by/user") << link.path;
            EXPECT_EQ(studio.surfaceCustomPathFromLink(), link.accepted) << link.path;
            EXPECT_EQ(studio.toastIsError() && studio.toastMessage().has_value(), !link.accepted) << link.path;
            scheduler.advance(std::chrono::seconds(5));  // the toast goes
        }
    }
    studio.setSurfaceCustomPath("/mine");
    EXPECT_FALSE(studio.surfaceCustomPathFromLink());
    studio.handleURLCommand(SmartURLCommand::openSurface(std::nullopt));
    EXPECT_EQ(studio.surfaceCustomPath(), "/mine");
}

// "x<RLO>gpj.exe" would read "xexe.jpg", and a stray isolate end would let the rest of the name run into the
// sentence: inside the toast the name is isolated and its controls are shown.
TEST_F(DeepLinkTests, ARefusedPathIsQuotedIsolatedWithItsDirectionControlsShown) {
    auto& studio = viewModel();
    studio.handleURLCommand(SmartURLCommand::openSurface("/tmp/x\u202Egpj.exe\u2069 \u2067tail"));
    EXPECT_EQ(studio.toastMessage(), "The link's scan target is not a file, folder or disk image: "
                                     "\u2068/tmp/x\uFFFDgpj.exe\uFFFD \uFFFDtail\u2069");
    // Right-to-left letters stay as they are, only isolated.
    studio.openOutsideScanTarget("/srv/\u05D0\u05D1");
    EXPECT_EQ(studio.toastMessage(),
              "The link's scan target is not a file, folder or disk image: \u2068/srv/\u05D0\u05D1\u2069");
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
