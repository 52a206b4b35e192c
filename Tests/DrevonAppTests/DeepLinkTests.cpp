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

TEST_F(DeepLinkTests, EveryOtherLinkOpensTheStudioOnItsTabAndStartsNothing) {
    const struct {
        SmartURLCommand command;
        DrevonTab tab;
    } cases[] = {
        {SmartURLCommand::openHealth(std::nullopt), DrevonTab::healthOverview},
        {SmartURLCommand::openSurface(std::nullopt), DrevonTab::surfaceScan},
        {SmartURLCommand::openIntegrity(), DrevonTab::integrityAndStress},
        {SmartURLCommand::openHistory(), DrevonTab::historyAndReports},
        {SmartURLCommand::openSettings(), DrevonTab::settings},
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
    EXPECT_FALSE(studio.isRunningFullAudit());
    EXPECT_EQ(audit->audits(), 0);
}

// The audit only reads: its link opens the history tab and starts it, one audit at a time.
TEST_F(DeepLinkTests, TheAuditLinkStartsTheFullAuditOnceAtATime) {
    auto& studio = viewModel();
    studio.setActiveTab(DrevonTab::settings);
    audit->hold();
    studio.handleURLCommand(SmartURLCommand::runAudit());
    EXPECT_EQ(studio.activeTab(), DrevonTab::historyAndReports);
    EXPECT_EQ(openRequests, 1);
    EXPECT_TRUE(studio.isRunningFullAudit());
    studio.handleURLCommand(SmartURLCommand::runAudit());  // while the first one runs
    EXPECT_EQ(openRequests, 2);
    audit->release();
    runPostedUntil([&] { return !studio.isRunningFullAudit(); });
    EXPECT_EQ(audit->audits(), 1);
    EXPECT_FALSE(studio.hasActiveLongRunningWork());
}

TEST_F(DeepLinkTests, ALinkSelectsOnlyADriveThatIsKnownAndSaysWhenItIsNot) {
    auto& studio = viewModel();
    studio.handleURLCommand(SmartURLCommand::openHealth("disk3"));
    EXPECT_EQ(studio.selectedDriveID(), "disk3");
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
    studio.handleURLCommand(SmartURLCommand::openHealth("disk99"));
    EXPECT_EQ(studio.selectedDriveID(), "disk3");
    EXPECT_TRUE(studio.toastIsError());
    // The link's text is outside text: isolated, so it cannot turn the sentence around.
    EXPECT_EQ(studio.toastMessage(), "The link names a drive this machine does not have: \u2068disk99\u2069");
}

// A link that starts the studio arrives before its first drive list: it is judged once the list is there.
TEST_F(DeepLinkTests, ALinkArrivingBeforeTheFirstDriveListWaitsForIt) {
    inspection->setDrives({makeDrive("disk2", "Archive"), makeDrive("disk3", "Work")});
    for (const auto& [diskID, known] : {std::pair{std::string("disk3"), true}, std::pair{std::string("disk99"), false}}) {
        destroyViewModel();
        auto& studio = viewModel();
        studio.handleURLCommand(SmartURLCommand::openHealth(diskID));
        EXPECT_EQ(studio.toastMessage(), std::nullopt) << diskID;
        refresh();
        EXPECT_EQ(studio.selectedDriveID(), known ? diskID : "disk2");
        EXPECT_EQ(studio.toastIsError() && studio.toastMessage().has_value(), !known) << diskID;
    }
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
    // Right-to-left letters stay as they are, only isolated. A file opened by a later start is no link.
    studio.openOutsideScanTarget("/srv/\u05D0\u05D1");
    EXPECT_EQ(studio.toastMessage(),
              "The opened item is not a file, folder or disk image: \u2068/srv/\u05D0\u05D1\u2069");
    studio.setLanguage(vyra::VyraLanguage::tr);
    studio.openOutsideScanTarget("/dev/vda");
    EXPECT_EQ(studio.toastMessage(), "Açılan öğe bir dosya, klasör veya disk imajı değil: \u2068/dev/vda\u2069");
}

// A handed-over image gets the image scan and a folder the file scan, so Start reads what was handed over; a mode
// that can already read it stays.
TEST_F(DeepLinkTests, AHandedOverTargetGetsAModeThatReadsIt) {
    testsupport::writeFile(folder / "disk.img", "x");
    using Mode = SurfaceScanMode;
    const struct {
        Mode before;
        std::string path;
        Mode after;
    } cases[] = {
        {Mode::volumeFiles, (folder / "disk.img").string(), Mode::quickZones},
        {Mode::deepVolumeFiles, (folder / "disk.img").string(), Mode::quickZones},
        {Mode::fullLinear, (folder / "disk.img").string(), Mode::fullLinear},
        {Mode::quickZones, folder.path().string(), Mode::volumeFiles},
        {Mode::deepVolumeFiles, folder.path().string(), Mode::deepVolumeFiles},
    };
    auto& studio = viewModel();
    for (const auto& c : cases) {
        for (const bool byLink : {true, false}) {
            studio.setSurfaceScanMode(c.before);
            if (byLink) {
                studio.handleURLCommand(SmartURLCommand::openSurface(c.path));
            } else {
                studio.openOutsideScanTarget(c.path);
            }
            EXPECT_EQ(studio.surfaceScanMode(), c.after) << rawValue(c.before) << " " << c.path;
        }
    }
    // A refused target changes no mode.
    studio.setSurfaceScanMode(Mode::volumeFiles);
    studio.openOutsideScanTarget("/dev/vda");
    EXPECT_EQ(studio.surfaceScanMode(), Mode::volumeFiles);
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
