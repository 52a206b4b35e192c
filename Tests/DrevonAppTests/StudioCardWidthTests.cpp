// At the smallest window every card fits the width it is given, on every tab, in English and Turkish, in the
// states whose texts are longest: seven drives named as on a Linux desktop ("/dev/vda (disk0)"), two of them
// labelled, and a finished deep scan of a folder that filled only part of the grid. A card wider than its box is
// cut at the box's edge (a scrolled tab's content at its viewport's, which has no horizontal scroll bar), so no
// widget may reach past the right edge of the widget that holds it, nor a drive card's line past its bottom.
#include <QApplication>
#include <QSettings>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/SidebarDriveCard.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"

namespace drevon::app::testing {
namespace {

// Every shown widget under `root` that reaches past the right edge of its parent, with where it lies.
std::vector<std::string> widgetsPastTheirBox(const QWidget& root) {
    std::vector<std::string> past;
    for (const auto* widget : root.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&root)) continue;
        const auto* parent = widget->parentWidget();
        if (widget->x() >= 0 && widget->x() + widget->width() <= parent->width()) continue;
        past.push_back(fmt::format("{} at x {} width {} in {} of width {}", typeid(*widget).name(), widget->x(),
                                   widget->width(), typeid(*parent).name(), parent->width()));
    }
    return past;
}

void expectFitsTheSmallestWindow(const QWidget& window) {
    // A tab that asks for more than the window has would widen the window itself here (on a desktop it is cut at
    // the window's edge).
    EXPECT_LE(window.minimumSizeHint().width(), 1000);
    EXPECT_EQ(window.width(), 1000);
    const auto past = widgetsPastTheirBox(window);
    EXPECT_TRUE(past.empty()) << fmt::format("{}", fmt::join(past, "\n"));
}

class StudioCardWidthTests : public StudioFixture {
protected:
    StudioCardWidthTests() {
        testsupport::qtApplication();
        forgetSavedFrame();
    }
    ~StudioCardWidthTests() override { forgetSavedFrame(); }

    // The window starts at its smallest size only without a frame saved by an earlier window of this process.
    static void forgetSavedFrame() {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Brantovel", "Drevon").remove(studioWindowFrameKey);
    }

    static void settle() {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    // Seven drives of this desktop, the virtual disk's name the longest, two of them labelled; the labelled one
    // with the longest device node selected.
    void sevenLabelledDrives() {
        const char* names[] = {"VirtIO Disk (QEMU Virtual Block Device)", "WD Elements 4TB", "Samsung SSD 990 PRO",
                               "Seagate IronWolf 8TB NAS Drive With A Long Name", "Kingston DataTraveler",
                               "Crucial X9 Pro", "LaCie Rugged"};
        const char* nodes[] = {"vda", "sda", "sdb", "sdc", "sdd", "nvme0n1", "sde"};
        std::vector<DriveDiagnosticReport> drives;
        for (int index = 0; index < 7; ++index) {
            const auto id = "disk" + std::to_string(index);
            auto shown = makeDrive(id, names[index], {"/mnt/" + id});
            shown.smartSource = SmartTelemetrySource::smartctlJSON;
            shown.healthScore = 90 - index * 9;
            shown.healthGrade = driveHealthGradeFrom(shown.healthScore);
            shown.temperatureCelsius = 41 + index;
            shown.physicalDisk.sizeBytes = 2'000'398'934'016;
            inspection->nodes[id] = nodes[index];
            drives.push_back(shown);
        }
        inspection->setDrives(drives);
        refresh();
        auto& studio = viewModel();
        for (const auto& [id, label] : {std::pair{"disk0", "Build Server · Rack 3"},
                                        std::pair{"disk5", "Şükrü'nün İyi Yedek Diski (Ofis)"}}) {
            studio.setSelectedDriveID(id);
            studio.setDraftNote(label, "", "");
            studio.saveDraftNoteForSelectedDrive();
        }
    }

    // A finished deep scan of a folder that filled 41 of the 256 cells, its figures at their widest.
    void partialGridDeepScan() {
        auto answer = FakeSurfaceScanner::completeScan(0);
        answer.completedCells = 41;
        std::fill(answer.cellTiers.begin() + 41, answer.cellTiers.end(), SurfaceLatencyTier::untested);
        answer.excellentCount = 41;
        answer.scannedFilesCount = 41;
        answer.readWholeFolder = true;
        answer.avgThroughputMBps = 1234.5;
        answer.avgLatencyMs = 1234.5;
        answer.p95LatencyMs = 12345.6;
        answer.p99LatencyMs = 12345.6;
        ASSERT_NO_FATAL_FAILURE(deepScanOfTheFolder(answer));
        ASSERT_LT(viewModel().surfaceSummary()->completedCells, viewModel().surfaceSummary()->totalCells);
    }

    // A finished deep scan of a folder with two unreadable blocks and a slow one in files of long names: the
    // sector log offers every button it has (copying and listing the files, re-reading, cloning), and the
    // inspector of an unreadable block is open.
    void failingFolderScan() {
        auto answer = FakeSurfaceScanner::completeScan(2);
        answer.readWholeFolder = true;
        answer.scannedFilesCount = 256;
        answer.cellTiers[2] = SurfaceLatencyTier::criticalDelay;
        auto slow = answer.problematicBlocks.front();
        slow.index = 2;
        slow.tier = SurfaceLatencyTier::criticalDelay;
        slow.errnoCode.reset();
        slow.latencyMs = 12345.6;
        answer.problematicBlocks.push_back(slow);
        for (auto& block : answer.problematicBlocks) {
            block.byteLength = 2'097'152;
            block.byteOffset = 987'654'321'000;
            block.filePath = (folder.path() / "Fotoğraflar 2024 — Düğün ve Nişan Töreni (Tüm Çekimler)" /
                              ("IMG_2024_0612_" + std::to_string(block.index) + "_ÇOK_UZUN_BİR_DOSYA_ADI.CR3"))
                                 .string();
        }
        answer.excellentCount = 253;
        answer.criticalDelayCount = 1;
        ASSERT_NO_FATAL_FAILURE(deepScanOfTheFolder(answer));
        ASSERT_EQ(viewModel().surfaceSummary()->badBlockCount, 2);
        viewModel().setSelectedSurfaceCellIndex(0);
    }

    // A deep scan of the test's folder that the scanner answers with `answer`, run to its end.
    void deepScanOfTheFolder(const SurfaceScanSummary& answer) {
        surfaceScanner->answer = answer;
        auto& studio = viewModel();
        studio.setSurfaceCustomPath(folder.path().string());
        studio.setSurfaceScanMode(SurfaceScanMode::deepVolumeFiles);
        studio.startSurfaceScan();
        runPostedUntil([&] { return !studio.isSurfaceScanning(); });
        ASSERT_TRUE(studio.surfaceSummary());
    }
};

TEST_F(StudioCardWidthTests, AtTheSmallestWindowNoWidgetReachesPastItsBox) {
    sevenLabelledDrives();
    partialGridDeepScan();
    auto& studio = viewModel();
    vyra::VyraAppMenuController menu(drevonMainMenu(studio, [] {}));
    RedidIvuzuvWindowController controller(studio, &menu);
    controller.show();
    auto* window = controller.window();
    window->resize(1, 1);
    settle();
    settle();  // the new cards' layout, then the list's
    ASSERT_EQ(window->size(), QSize(1000, 640));
    for (const vyra::VyraLanguage language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
        studio.setLanguage(language);
        for (const auto tab : allCases(host::Tag<DrevonTab>{})) {
            SCOPED_TRACE(std::string(language.rawValue()) + ", " + std::string(rawValue(tab)));
            studio.setActiveTab(tab);
            settle();
            expectFitsTheSmallestWindow(*window);
            // A drive card whose details wrap beside the list's scroll bar grows instead of cutting its last line.
            // Seven cards need the list's scroll bar, which takes its room from the margin, not from the cards;
            // and no line of details begins with the separator of a figure it wrapped away from.
            for (const auto* card : testsupport::childrenOf<SidebarDriveCard>(*window)) {
                EXPECT_EQ(card->width(), static_cast<int>(sidebarWidth) - 24);
                const auto lines = testsupport::childrenOf<SmartLineLabel>(*card);
                const auto device = std::ranges::find_if(lines, [card](const SmartLineLabel* line) {
                    return line->text().toStdString() == card->item().devicePath;
                });
                ASSERT_NE(device, lines.end());
                for (const auto* line : lines) {
                    EXPECT_LE(line->mapTo(card, QPoint(0, line->height())).y(), card->height())
                        << line->text().toStdString();
                    if (line->text().trimmed().startsWith(u'·')) {
                        EXPECT_GT(line->x(), (*device)->x()) << line->text().toStdString();
                    }
                }
            }
        }
    }
}

// The surface tab in each state that adds buttons or long texts to it, from a failing folder's sector log with all
// its buttons to a paused raw scan with its range row, in both languages at the smallest window.
TEST_F(StudioCardWidthTests, EverySurfaceStateWithItsMostButtonsFitsTheSmallestWindow) {
    sevenLabelledDrives();
    auto& studio = viewModel();
    vyra::VyraAppMenuController menu(drevonMainMenu(studio, [] {}));
    RedidIvuzuvWindowController controller(studio, &menu);
    controller.show();
    auto* window = controller.window();
    window->resize(1, 1);
    studio.setActiveTab(DrevonTab::surfaceScan);
    settle();
    settle();

    const auto reVerified = [](std::int64_t index, bool permanent) {
        BlockReVerifyResult result;
        result.sample.index = index;
        result.passesRun = 3;
        result.errorCount = permanent ? 3 : 0;
        result.isConfirmedPermanentFault = permanent;
        return result;
    };
    const std::vector<std::pair<std::string, std::function<void()>>> states = {
        {"failing folder, every sector log button", [&] { failingFolderScan(); }},
        {"re-verifying", [&] {
             surfaceScanner->hold();
             studio.reVerifyProblematicSurfaceBlocks();
             ASSERT_TRUE(studio.isReVerifyingBlocks());
         }},
        {"re-verified", [&] {
             surfaceScanner->reVerifyAnswer = {reVerified(0, true), reVerified(1, true), reVerified(2, false)};
             surfaceScanner->release();
             runPostedUntil([&] { return !studio.isReVerifyingBlocks(); });
             ASSERT_FALSE(studio.blockReVerifyResults().empty());
         }},
        {"raw scan paused, range row shown", [&] {
             surfaceScanner->answer = FakeSurfaceScanner::completeScan(9);
             surfaceScanner->hold();
             studio.setSurfaceCustomPath("");
             studio.setSurfaceScanMode(SurfaceScanMode::fullLinear);
             studio.startSurfaceScan();
             runPostedUntil([&] { return studio.surfaceSummary() && studio.surfaceSummary()->completedCells > 0; });
             studio.toggleSurfacePause();
             ASSERT_TRUE(studio.isSurfaceScanning());
         }},
        {"raw scan with bad blocks finished", [&] {
             surfaceScanner->release();
             runPostedUntil([&] { return !studio.isSurfaceScanning(); });
         }},
    };
    for (const auto& [name, reach] : states) {
        reach();
        for (const vyra::VyraLanguage language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
            SCOPED_TRACE(name + ", " + std::string(language.rawValue()));
            studio.setLanguage(language);
            settle();
            settle();
            expectFitsTheSmallestWindow(*window);
        }
    }
}

}  // namespace
}  // namespace drevon::app::testing
