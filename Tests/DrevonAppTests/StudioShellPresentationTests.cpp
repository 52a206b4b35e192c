/*
 * Checks the values the studio's shell shows before any widget draws them: tray title, tooltip and
 * icon, popover rows and position, sidebar cards and badges, and the header chip with its buttons.
 * Plain tests feed the presentation functions literal input. The fixture tests put made-up drives
 * into the fake inspection, refresh the view model and read what the functions derive from it.
 * Those results are snapshots, so they are fetched again after a change of drives, language or
 * selection. Where a running scan or audit matters, the fake is held before the start and released
 * afterwards, and posted work is run until the view model reports the end.
 */
#include <algorithm>
#include <cmath>
#include <fstream>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "DrevonApp/Controllers/MenuBarPopoverPlacement.hpp"
#include "DrevonApp/Controllers/MenuBarStatusIcon.hpp"
#include "DrevonApp/Controllers/MenuBarStatusTooltip.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/MenuBarPopoverPresentation.hpp"
#include "DrevonApp/Views/SmartSidebarPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StoredHistoryPresentation.hpp"
#include "DrevonApp/Views/StudioFileDrop.hpp"
#include "DrevonApp/Views/StudioHeaderPresentation.hpp"
#include "DrevonApp/Views/TemperatureTint.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app::testing {
namespace {

// Written out as numbers and not taken from SmartVisualStyle, so a changed shade of the style
// fails here instead of changing both sides of the comparison.
const vyra::VyraColor red{0.96, 0.26, 0.29, 1};
const vyra::VyraColor amber{0.98, 0.73, 0.20, 1};

// Makes a drive whose grade is derived from its score, so the two cannot contradict each other;
// without a score the grade is the unknown one. Drives are external unless asked otherwise, which
// decides whether they can be ejected and how their surface is read.
DriveDiagnosticReport scored(const std::string& id, std::optional<std::int64_t> score,
                             std::optional<std::int64_t> temperature, bool internal = false) {
    auto drive = makeDrive(id, "Drive " + id);
    // A score of its own counters, not an estimate of nothing read.
    drive.smartSource = SmartTelemetrySource::smartctlJSON;
    drive.healthScore = score;
    drive.healthGrade = driveHealthGradeFrom(score);
    drive.temperatureCelsius = temperature;
    drive.physicalDisk.isInternal = internal;
    // Sizes are shown in decimal units: 500,107,862,016 bytes are 500.107… GB, which the rows and
    // cards below print as "500.11 GB".
    drive.physicalDisk.sizeBytes = 500'107'862'016;
    return drive;
}

TEST(TemperatureTintTests, TheThresholdsAreInclusiveFromBelow) {
    // Each limit is tried one degree below and exactly on it. In the popover 54 is still the
    // accent and 55 already amber, 67 still amber and 68 red; the studio's own limits of 50 and 60
    // are passed in as arguments.
    const struct {
        std::int64_t celsius;
        vyra::VyraColor tint;
    } popover[] = {{54, SmartVisualStyle::accent()}, {55, amber}, {67, amber}, {68, red}},
      studio[] = {{49, SmartVisualStyle::accent()}, {50, amber}, {59, amber}, {60, red}};
    for (const auto& c : popover) {
        EXPECT_EQ(temperatureTint(c.celsius, popoverWarningCelsius, popoverCriticalCelsius), c.tint) << c.celsius;
    }
    for (const auto& c : studio) EXPECT_EQ(temperatureTint(c.celsius, 50, 60), c.tint) << c.celsius;
}

// From one card on, each further card adds 58: 70, 128, 186, 244. A fifth would make 302 but the
// height stops at 260, and the list scrolls no taller for nine drives. An empty list takes 186,
// the height of three cards.
TEST(SidebarPresentationTests, TheDriveListGrowsByCardUpToFiveAndKeepsRoomForPlaceholders) {
    const std::pair<std::size_t, double> heights[] = {{0, 186}, {1, 70}, {2, 128}, {3, 186},
                                                      {4, 244}, {5, 260}, {9, 260}};
    for (const auto& [count, height] : heights) EXPECT_EQ(sidebarDriveListHeight(count), height) << count;
}

TEST(PopoverPlacementTests, ThePopoverHangsFromTheTrayIconOrTheClickAndStaysOnTheScreen) {
    // A screen whose panel at the top takes 30 pixels; a click stands for an icon of one pixel.
    const QRect screen(0, 30, 1920, 1050);
    const auto at = [](int x, int y) { return std::optional(QPoint(x, y)); };
    // The expected corners follow from a popover 344 wide and 350 high, so half its width is 172.
    // QRect's centre rounds down: an icon from x 900, 24 wide, has its centre at 911, which puts
    // the left edge at 739. At the bottom the popover ends where the icon begins, 1056 - 350 =
    // 706. In the right corner the left edge stops at 1920 - 344 = 1576, and at the top y is never
    // above 30, where the panel ends.
    const struct {
        const char* where;
        QRect icon;
        std::optional<QPoint> click;
        QPoint topLeft;
    } cases[] = {
        {"tray at the top: below the icon, centred on it", {900, 4, 24, 24}, {}, {911 - 172, 30}},
        {"tray at the bottom: above the icon", {900, 1056, 24, 24}, {}, {911 - 172, 1056 - 350}},
        {"an icon in the right corner", {1900, 4, 20, 24}, {}, {1920 - 344, 30}},
        {"an icon in the left corner", {0, 1056, 24, 24}, {}, {0, 1056 - 350}},
        {"the icon's place wins over the click", {900, 4, 24, 24}, at(10, 1000), {911 - 172, 30}},
        {"no geometry: below a click at the top", {}, at(1000, 12), {1000 - 172, 30}},
        {"no geometry: above a click at the bottom", {}, at(1000, 1070), {1000 - 172, 1070 - 350}},
        {"a click in the right corner keeps the popover inside", {}, at(1915, 1070), {1920 - 344, 1070 - 350}},
        {"a click at the top left keeps it inside", {}, at(3, 2), {0, 30}},
    };
    // An empty QRect stands for a tray that reports no geometry; only then does the click decide
    // the place.
    for (const auto& c : cases) EXPECT_EQ(popoverTopLeft(c.icon, c.click, screen), c.topLeft) << c.where;
    // Neither: centred on the screen, a little above the middle.
    const auto centred = popoverTopLeft(QRect(), std::nullopt, screen);
    EXPECT_EQ(centred.x(), (1920 - 344) / 2);
    // The exact middle would be 30 + 350 = 380. Only "above it" is required, so the offset itself
    // may change without touching this test.
    EXPECT_LT(centred.y(), 30 + (1050 - 350) / 2);
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor colour) {
    // Turns a stored sRGB channel back into linear light, because luminance is a weighted sum of
    // light and not of the encoded values.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The brighter colour is always the numerator, so the order of the arguments does not matter. The
// result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
double contrast(QColor a, QColor b) {
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The tray icon over a dark and a light panel, at a tray's size: a good part of it must stand out from the panel,
// whatever the desktop's palette says about its text colour.
TEST(TrayEmblemTests, TheEmblemStandsOutOnDarkAndOnLightPanels) {
    // Pixmaps need a running GUI application, so it must exist before the first icon is made.
    testsupport::qtApplication();
    // The three kinds of title the icon can meet: nothing to say, figures, and an alert.
    for (const char* title : {"", " 64% · 52°", " !"}) {
        const auto icon = menuBarStatusIcon(title).pixmap(22, 22).toImage();
        for (const QColor panel : {QColor("#202020"), QColor("#e8e8e8"), QColor("#3c3c3c"), QColor("#ffffff")}) {
            QImage onPanel(icon.size(), QImage::Format_ARGB32);
            onPanel.fill(panel);
            // The painter is a temporary and ends with this statement, so the image is complete
            // before its pixels are read.
            QPainter(&onPanel).drawImage(0, 0, icon);
            int standingOut = 0;
            for (int y = 0; y < onPanel.height(); ++y) {
                // Where the icon is transparent the panel shows through with a contrast of 1 and
                // is not counted; half-transparent edges count only if their blend still reaches
                // 3.
                for (int x = 0; x < onPanel.width(); ++x) standingOut += contrast(onPanel.pixelColor(x, y), panel) >= 3;
            }
            // One fifth of the area: an image of 22 by 22 has 484 pixels, so at least 96 must
            // stand out.
            EXPECT_GE(standingOut, onPanel.width() * onPanel.height() / 5) << panel.name().toStdString() << title;
        }
    }
}

TEST(FileDropTests, AFolderIsReadThroughItsFilesAndAnythingElseByItsRawZones) {
    testsupport::TempDir folder("drevon-drop");
    const auto image = folder.path() / "disk.img";
    // The temporary stream closes the file at the end of the statement, so it is on disk before
    // the mode is asked for.
    std::ofstream(image) << "x";
    EXPECT_EQ(surfaceModeForDroppedPath(folder.path()), SurfaceScanMode::volumeFiles);
    EXPECT_EQ(surfaceModeForDroppedPath(image), SurfaceScanMode::quickZones);
    // A path that no longer exists is not a folder, so it falls to the raw zones like a file.
    EXPECT_EQ(surfaceModeForDroppedPath(folder.path() / "gone"), SurfaceScanMode::quickZones);
}

class StudioShellPresentationTests : public StudioFixture {
protected:
    // Replaces the whole fleet and refreshes, so a test can call it again for its next situation.
    // It returns the same view model each time; a reference taken earlier sees the new drives.
    RedidIvuzuvViewModel& studioWith(std::vector<DriveDiagnosticReport> drives) {
        inspection->setDrives(std::move(drives));
        refresh();
        return viewModel();
    }
};

TEST_F(StudioShellPresentationTests, TheTrayTitleShowsScanProgressThenAlertsThenTheWeakestDrive) {
    auto& studio = viewModel();
    EXPECT_EQ(menuBarStatusTitle(menuBarFleetState(studio)), "");

    // disk3 is named for its 64, the lower score, although disk2 comes first.
    studioWith({scored("disk2", 91, 38), scored("disk3", 64, 52)});
    EXPECT_EQ(menuBarStatusTitle(menuBarFleetState(studio)), " 64% · 52°");

    // The alert sits on the drive with the better score, so " !" can only come from alerts
    // outranking the percentage.
    auto alerting = scored("disk2", 91, 38);
    alerting.earlyFailureWarnings = {criticalWarning("a")};
    studioWith({alerting, scored("disk3", 64, 52)});
    EXPECT_EQ(menuBarStatusTitle(menuBarFleetState(studio)), " !");

    studio.setSelectedDriveID("disk3");
    // Held before the start, so the scan cannot finish before its progress is looked at; it stays
    // at 0%.
    surfaceScanner->hold();
    studio.setSurfaceScanMode(SurfaceScanMode::quickZones);
    studio.startSurfaceScan();
    ASSERT_TRUE(studio.isSurfaceScanning());
    EXPECT_EQ(menuBarFleetState(studio).scanProgressFraction, studio.surfaceSummary()->progressFraction());
    EXPECT_EQ(menuBarStatusTitle(menuBarFleetState(studio)), " 0%");
    // Cancelling only asks the scan to stop. The held fake must be released and its posted end
    // must run before the view model leaves the scanning state; the alert then takes the title
    // back.
    studio.cancelSurfaceScan();
    surfaceScanner->release();
    runPostedUntil([&] { return !studio.isSurfaceScanning(); });
    EXPECT_EQ(menuBarStatusTitle(menuBarFleetState(studio)), " !");
}

// The tray's tooltip names the drive the title is about and how it stands, worst first: critical alerts, then
// the lowest measured score; a score that rests on nothing read is never taken for the weakest.
TEST_F(StudioShellPresentationTests, TheTrayTooltipSaysHowTheWorstDriveStands) {
    auto& studio = viewModel();
    EXPECT_EQ(menuBarTooltip(menuBarStatusTitle(menuBarFleetState(studio)), menuBarWorstDriveText(studio)),
              "Drevon\nNo drives found");

    // Its 12 is far below the other scores, but the source set next marks it as an estimate
    // without readings. The title and tooltip must therefore still name disk3 with 64.
    auto estimated = scored("disk4", 12, std::nullopt);
    estimated.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    studioWith({scored("disk2", 91, 38), scored("disk3", 64, 52), estimated});
    ASSERT_TRUE(estimated.healthRestsOnNothingRead());
    EXPECT_EQ(menuBarTooltip(menuBarStatusTitle(menuBarFleetState(studio)), menuBarWorstDriveText(studio)),
              "Drevon 64% · 52°\nDrive disk3 (/dev/disk3): Warning 64% · 52°C");

    // Two critical alerts put disk2 first despite its 91, ahead of disk3 with 64.
    auto alerting = scored("disk2", 91, 38);
    alerting.earlyFailureWarnings = {criticalWarning("a"), criticalWarning("b")};
    studioWith({alerting, scored("disk3", 64, 52)});
    EXPECT_EQ(menuBarWorstDriveText(studio), "Drive disk2 (/dev/disk2): Excellent 91% · 2 critical alerts · 38°C");
    studio.setLanguage(vyra::VyraLanguage::tr);
    // Turkish writes the percent sign before the number; the drive's own name stays as it is.
    EXPECT_EQ(menuBarWorstDriveText(studio), "Drive disk2 (/dev/disk2): Mükemmel %91 · 2 kritik uyarı · 38°C");

    // With no measured drive left, the estimated one is named after all, but with the note that
    // nothing was read in place of a score. The language is still Turkish here.
    studioWith({estimated});
    EXPECT_EQ(menuBarWorstDriveText(studio),
              "Drive disk4 (/dev/disk4): " + std::string(kHealthEstimateNothingReadTR));
}

TEST_F(StudioShellPresentationTests, PopoverRowsShowTheFirstSixDrivesWithTheirFiguresAndEjectOnlyExternalData) {
    std::vector<DriveDiagnosticReport> drives;
    auto internal = scored("disk0", 87, 41, true);
    auto unscored = scored("disk4", std::nullopt, std::nullopt);
    auto image = scored("disk5", 99, 68);
    image.physicalDisk.isDiskImage = true;
    drives = {internal, unscored, image};
    // These five bring the fleet to eight, more than the popover shows. After disk0, disk4 and
    // disk5 come disk6, disk7 and disk8, so index 5 below is disk8.
    for (int index = 6; index < 11; ++index) drives.push_back(scored("disk" + std::to_string(index), 90, 55));
    auto& studio = studioWith(drives);
    const auto rows = popoverDriveRows(studio);
    ASSERT_EQ(rows.size(), popoverMaxDriveRows);
    // No file-system check or container facts: that pillar is named, not counted healthy.
    EXPECT_EQ(rows[0].devicePath + rows[0].capacityText + rows[0].triageText,
              "/dev/disk0 · 500.11 GB · 3/4 Healthy, 1 not read");
    EXPECT_FALSE(rows[0].detailIsAlert);
    EXPECT_EQ(rows[0].scoreText, "87%");
    EXPECT_EQ(rows[0].temperatureText, "41°C");
    EXPECT_EQ(rows[0].temperatureColor, SmartVisualStyle::accent());
    EXPECT_FALSE(rows[0].canEject);
    // A drive without a score shows this short text in place of a percentage, and its grade colour
    // is the unknown one.
    EXPECT_EQ(rows[1].scoreText, "SAT");
    EXPECT_EQ(rows[1].gradeColor, SmartVisualStyle::color(DriveHealthGrade::unknown));
    EXPECT_EQ(rows[1].temperatureText, std::nullopt);
    EXPECT_TRUE(rows[1].canEject);
    EXPECT_EQ(rows[1].ejectTooltip, "Safely Eject Drive disk4");
    // The image is not internal either, so being external is not enough to get an eject button.
    EXPECT_FALSE(rows[2].canEject);
    // 68 and, in the next row, 55 sit exactly on the popover's critical and warning limits.
    EXPECT_EQ(rows[2].temperatureColor, red);
    EXPECT_EQ(rows[3].temperatureColor, amber);
    EXPECT_EQ(rows[5].diskID, "disk8");

    studio.setLanguage(vyra::VyraLanguage::tr);
    const auto turkish = popoverDriveRows(studio);
    // The separator belongs to the triage text itself, which is why the English check above could
    // simply append it to the capacity.
    EXPECT_EQ(turkish[0].triageText, " · 3/4 Sağlıklı, 1 okunmadı");
    EXPECT_EQ(turkish[1].ejectTooltip, "Drive disk4 Güvenle Çıkar");
}

TEST(PopoverPresentationTests, EachFaultDomainHasItsShortTagInBothLanguages) {
    using vyra::VyraLanguage;
    const struct {
        std::optional<FaultDomainKind> domain;
        const char* en;
        const char* tr;
    } cases[] = {
        {FaultDomainKind::mediaSurface, "Media Risk!", "Medya Riski!"},
        {FaultDomainKind::cableBusPower, "USB/Power Alert", "USB/Güç Uyarısı"},
        {FaultDomainKind::thermalEndurance, "Thermal/Space", "Isı/Boş Alan"},
        {FaultDomainKind::filesystemAPFS, "FS/APFS Alert", "Dosya Sis. Uyarısı"},
        {std::nullopt, "4/4 Healthy", "4/4 Sağlıklı"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuTriageShortTag(c.domain, VyraLanguage::en), c.en);
        EXPECT_EQ(menuTriageShortTag(c.domain, VyraLanguage::tr), c.tr);
        // German has no tags of its own here, so it falls back to the English ones.
        EXPECT_EQ(menuTriageShortTag(c.domain, VyraLanguage::de), c.en);
    }
}

// "4/4 Healthy" only where every pillar had something to judge; a fault found is named whatever was not read.
TEST(PopoverPresentationTests, ATriageWithoutFaultsCountsOnlyThePillarsThatWereRead) {
    using vyra::VyraLanguage;
    // Builds a triage of four pillars in which the first `judged` keep their evidence and the rest
    // lose it: triage(3) clears only index 3, triage(0) all four. A cause can be set independently
    // of that.
    const auto triage = [](int judged, std::optional<FaultDomainKind> cause = std::nullopt) {
        DriveFaultIsolationReport report;
        report.pillars.resize(4);
        for (int index = judged; index < 4; ++index) report.pillars[static_cast<std::size_t>(index)].hadEvidence = false;
        report.primaryCauseDomain = cause;
        return report;
    };
    const struct {
        DriveFaultIsolationReport triage;
        const char* en;
        const char* tr;
    } cases[] = {
        {triage(4), "4/4 Healthy", "4/4 Sağlıklı"},
        {triage(3), "3/4 Healthy, 1 not read", "3/4 Sağlıklı, 1 okunmadı"},
        {triage(0), "Not read", "Okunmadı"},
        {triage(1, FaultDomainKind::cableBusPower), "USB/Power Alert", "USB/Güç Uyarısı"},
    };
    // The last case has three unread pillars and a fault; the fault's tag wins and the unread ones
    // are not mentioned.
    for (const auto& c : cases) {
        EXPECT_EQ(menuTriageShortTag(c.triage, VyraLanguage::en), c.en);
        EXPECT_EQ(menuTriageShortTag(c.triage, VyraLanguage::tr), c.tr);
    }
}

TEST_F(StudioShellPresentationTests, SidebarCardsFollowSelectionRiskAndTheUsersThresholds) {
    auto critical = scored("disk3", 40, 60);
    auto settings = SmartMonitorSettings{};
    // Chosen to differ from the popover's limits: there 50 would still be the accent and 60 only
    // amber, so amber for disk4 and red for disk3 show that the cards use the saved settings.
    settings.tempWarningCelsius = 50;
    settings.tempCriticalCelsius = 60;
    saveSettings(settings);
    auto& studio = studioWith({scored("disk2", 95, 49), critical, scored("disk4", std::nullopt, 50)});
    studio.setSelectedDriveID("disk3");
    const auto cards = sidebarDriveItems(studio);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].devicePath, "/dev/disk2");
    EXPECT_EQ(cards[0].sizeText, "· 500.11 GB");
    EXPECT_EQ(cards[0].temperatureText, "49°C");
    EXPECT_EQ(cards[0].temperatureColor, SmartVisualStyle::accent());
    EXPECT_EQ(cards[0].borderColor, vyra::VyraColor::white(0.07));
    // The selected card is outlined in the accent even at critical risk.
    EXPECT_TRUE(cards[1].isSelected);
    EXPECT_EQ(cards[1].fillOpacity, 0.10);
    EXPECT_EQ(cards[1].borderColor, sidebarCardBorder(true, true));
    EXPECT_EQ(cards[1].temperatureColor, red);
    EXPECT_EQ(cards[2].temperatureColor, amber);
    EXPECT_EQ(cards[2].score, std::nullopt);
    // Moving the selection away from disk3 lets its critical outline appear, which the accent
    // covered while it was selected.
    studio.setSelectedDriveID("disk2");
    EXPECT_EQ(sidebarDriveItems(studio)[1].borderColor, sidebarCardBorder(false, true));
    // Without this the check above would also pass if critical and ordinary cards had the same
    // outline.
    EXPECT_NE(sidebarCardBorder(false, true), sidebarCardBorder(false, false));
}

TEST_F(StudioShellPresentationTests, SidebarBadgesReportAlertsScansAndHistory) {
    auto alerting = scored("disk2", 91, 38);
    alerting.earlyFailureWarnings = {criticalWarning("a"), criticalWarning("b")};
    auto& studio = studioWith({alerting});
    auto entries = sidebarNavEntries(studio);
    ASSERT_EQ(entries.size(), 5u);
    // The first badge counts the alerts, two here, and is absent for an entry with nothing to
    // report.
    EXPECT_EQ(entries[0].badge, "2");
    EXPECT_EQ(entries[0].badgeColor, red);
    EXPECT_TRUE(entries[0].isSelected);
    EXPECT_EQ(entries[1].badge, std::nullopt);
    EXPECT_EQ(entries[2].badge, std::nullopt);
    // Compared with the view model's own list, as the refresh may already have stored snapshots.
    EXPECT_EQ(entries[3].badge, std::to_string(studio.historySnapshots().size()));
    EXPECT_EQ(entries[4].tab, DrevonTab::settings);
    EXPECT_EQ(entries[4].badge, std::nullopt);

    // The answer has to be in place before the scan starts; it is what the fake delivers once
    // released, a finished scan with three bad blocks.
    surfaceScanner->answer = FakeSurfaceScanner::completeScan(3);
    surfaceScanner->hold();
    studio.setSurfaceScanMode(SurfaceScanMode::quickZones);
    studio.startSurfaceScan();
    // A scan in progress shows an ellipsis even over the last scan's bad blocks.
    EXPECT_EQ(sidebarNavEntries(studio)[1].badge, "…");
    EXPECT_EQ(sidebarNavEntries(studio)[1].badgeColor, SmartVisualStyle::accent());
    surfaceScanner->release();
    runPostedUntil([&] { return !studio.isSurfaceScanning(); });
    EXPECT_EQ(sidebarNavEntries(studio)[1].badge, "3");
    EXPECT_EQ(sidebarNavEntries(studio)[1].badgeColor, red);

    studio.setLanguage(vyra::VyraLanguage::tr);
    // The titles are built at the call, so the list fetched before the language change must be
    // fetched anew.
    entries = sidebarNavEntries(studio);
    EXPECT_EQ(entries[2].title, "İlk Yardım & Hız/Isı");
    EXPECT_EQ(entries[4].title, "Uyarılar & Ayarlar");
}

// Settings show nothing of a drive, so a pick there leads to its health, while a tab that works on
// the selected drive stays open.
TEST_F(StudioShellPresentationTests, PickingADriveLeavesSettingsForHealthButKeepsOtherTabs) {
    auto internal = scored("disk2", 91, 38, true);
    auto& studio = studioWith({internal, scored("disk3", 80, 40)});
    studio.setActiveTab(DrevonTab::settings);
    pickSidebarDrive(studio, "disk3");
    EXPECT_EQ(studio.selectedDrive()->id, "disk3");
    EXPECT_EQ(studio.activeTab(), DrevonTab::healthOverview);

    studio.setActiveTab(DrevonTab::surfaceScan);
    // Set to a raw mode first, so that the change to reading files can only come from picking the
    // internal disk2.
    studio.setSurfaceScanMode(SurfaceScanMode::fullLinear);
    pickSidebarDrive(studio, "disk2");
    EXPECT_EQ(studio.activeTab(), DrevonTab::surfaceScan);
    EXPECT_EQ(studio.surfaceScanMode(), SurfaceScanMode::volumeFiles);  // an internal drive is read by its files
}

// Every place that names a drive names its node with the alias beside it, as the toasts do.
TEST_F(StudioShellPresentationTests, ADriveIsNamedByItsNodeWithItsAliasBesideIt) {
    // Makes the alias disk0 stand for the node vda, so the two names differ and a place that
    // prints only one of them fails.
    inspection->nodes = {{"disk0", "vda"}};
    auto& studio = studioWith({scored("disk0", 87, 41, true)});
    const std::string shown = "/dev/vda (disk0)";
    EXPECT_EQ(studio.shownDevicePath("disk0"), shown);
    EXPECT_EQ(sidebarDriveItems(studio).at(0).devicePath, shown);
    EXPECT_EQ(popoverDriveRows(studio).at(0).devicePath, shown);
    const auto chips = heroChips(studio.driveReports().at(0), studio.shownDevicePath("disk0"), vyra::VyraLanguage::en);
    // Only the start of the text is checked, as the chip may say more after the path.
    EXPECT_TRUE(std::any_of(chips.begin(), chips.end(), [&](const HeroChip& chip) {
        return chip.symbol == "internaldrive" && chip.text.starts_with(shown);
    }));
    // Fatal on purpose: front() on an empty list is undefined.
    ASSERT_FALSE(studio.historySnapshots().empty());
    EXPECT_TRUE(healthHistoryRow(studio.historySnapshots().front(), studio.shownDevicePath("disk0"))
                    .drive.ends_with(shown));
}

TEST_F(StudioShellPresentationTests, TheHeaderChipNamesTheWeakestScoreAndThePeakTemperature) {
    auto& studio = viewModel();
    // Without drives there is no chip and nothing to report on or audit, but refreshing must stay
    // possible, since it is how drives are found.
    EXPECT_EQ(studioHealthChip(studio), std::nullopt);
    auto actions = studioHeaderActions(studio);
    EXPECT_FALSE(actions.reportEnabled);
    EXPECT_FALSE(actions.auditEnabled);
    EXPECT_TRUE(actions.refreshEnabled);

    // Read from the default settings instead of written as numbers, so the test keeps checking the
    // limits when a default changes.
    const auto warning = SmartMonitorSettings{}.tempWarningCelsius;
    const auto critical = SmartMonitorSettings{}.tempCriticalCelsius;
    // The weakest score and the highest temperature are on different drives, so the chip must
    // search for each separately: 64% from disk3, the heat from disk2.
    studioWith({scored("disk2", 91, critical), scored("disk3", 64, 30)});
    auto chip = studioHealthChip(studio);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->healthText, "Health 64%");
    EXPECT_EQ(chip->dotColor, SmartVisualStyle::color(DriveHealthGrade::warning));
    EXPECT_EQ(chip->temperatureText, "· " + std::to_string(critical) + "°C");
    EXPECT_EQ(chip->temperatureColor, red);
    studioWith({scored("disk2", 91, warning)});
    EXPECT_EQ(studioHealthChip(studio)->temperatureColor, amber);
    // One degree below the limit the colour returns to the accent, so the warning limit itself
    // already counts as warm.
    studioWith({scored("disk2", 91, warning - 1)});
    EXPECT_EQ(studioHealthChip(studio)->temperatureColor, SmartVisualStyle::accent());
    studioWith({scored("disk2", 91, std::nullopt)});
    EXPECT_EQ(studioHealthChip(studio)->temperatureText, std::nullopt);
    studio.setLanguage(vyra::VyraLanguage::tr);
    EXPECT_EQ(studioHealthChip(studio)->healthText, "Sağlık %91");

    actions = studioHeaderActions(studio);
    EXPECT_TRUE(actions.reportEnabled);
    EXPECT_TRUE(actions.auditEnabled);
    // Keeps the audit running while the buttons are read; otherwise it might be over before the
    // busy state is seen.
    audit->hold();
    studio.runFullSystemAudit();
    actions = studioHeaderActions(studio);
    EXPECT_TRUE(actions.auditBusy);
    // No second audit can be started from the header while one runs.
    EXPECT_FALSE(actions.auditEnabled);
    audit->release();
    // Lets the audit finish and its result arrive, so the test does not end with work still under
    // way.
    runPostedUntil([&] { return !studio.isRunningFullAudit(); });
}

}  // namespace
}  // namespace drevon::app::testing
