// The surface tab as a widget on a view model with a fake scanner: which sections show, what its buttons call,
// the typed path keeping its focus, clicks on the latency map and the sector log's re-verify button.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "DrevonApp/Views/SurfaceBlockInspector.hpp"
#include "DrevonApp/Views/SurfaceControlsCard.hpp"
#include "DrevonApp/Views/SurfaceErrorBanner.hpp"
#include "DrevonApp/Views/SurfaceHeatMap.hpp"
#include "DrevonApp/Views/SurfaceHeatMapCard.hpp"
#include "DrevonApp/Views/SurfaceRangeStepper.hpp"
#include "DrevonApp/Views/SurfaceScanView.hpp"
#include "DrevonApp/Views/SurfaceSectorLogCard.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"

namespace drevon::app::testing {
namespace {

using testsupport::childrenOf;

class SurfaceScanViewTests : public StudioFixture {
protected:
    // Qt needs its application object before the first widget is constructed, and the fixture's
    // constructor runs ahead of every test body.
    SurfaceScanViewTests() { testsupport::qtApplication(); }

    // Builds the tab on the first call and returns the same one afterwards. The drive is listed
    // and refreshed before it is selected, and a raw mode is set, so each test starts from a drive
    // that can be scanned. The view has to be shown because isVisible() is false for every child
    // of a hidden window.
    SurfaceScanView& tab() {
        if (!view_) {
            inspection->setDrives({makeDrive("disk4", "USB Stick")});
            refresh();
            viewModel().setSelectedDriveID("disk4");
            viewModel().setSurfaceScanMode(SurfaceScanMode::quickZones);
            view_ = std::make_unique<SurfaceScanView>(viewModel());
            view_->resize(1020, 800);
            view_->show();
        }
        return *view_;
    }

    // Runs what the worker posts until the view model says the scan has ended. A failed assertion
    // leaves only this helper, not the test that called it. A held scanner must be released first,
    // or the wait cannot succeed.
    void finishScan() {
        while (viewModel().isSurfaceScanning()) ASSERT_TRUE(scheduler.waitAndRunPosted()) << "the scan never ended";
    }

    // Declared in the derived fixture, so it is destroyed before the base fixture's members, among
    // them the view model the tab refers to.
    std::unique_ptr<SurfaceScanView> view_;
};

TEST_F(SurfaceScanViewTests, TheExplainerStandsUntilAScanAndTheButtonsSwapWhileItRuns) {
    auto& view = tab();
    auto* controls = view.controls();
    EXPECT_TRUE(view.explainerCard()->isVisible());
    EXPECT_FALSE(view.resultCards()->isVisible());
    EXPECT_FALSE(view.errorBanner()->isVisible());
    EXPECT_FALSE(controls->pauseButton()->isVisible());

    surfaceScanner->answer = FakeSurfaceScanner::completeScan(2);
    // Holding the scanner keeps the scan running while the widgets are checked. Both the answer
    // and the hold have to be in place before the click that starts the scan.
    surfaceScanner->hold();
    QTest::mouseClick(controls->startButton(), Qt::LeftButton);
    ASSERT_TRUE(viewModel().isSurfaceScanning());
    runPosted();
    EXPECT_FALSE(view.explainerCard()->isVisible());
    EXPECT_TRUE(view.resultCards()->isVisible());
    EXPECT_TRUE(controls->pauseButton()->isVisible());
    EXPECT_TRUE(controls->stopButton()->isVisible());
    EXPECT_FALSE(controls->startButton()->isVisible());
    EXPECT_FALSE(controls->modePicker()->isEnabled());
    EXPECT_FALSE(controls->targetField()->isEnabled());
    EXPECT_FALSE(controls->startStepper()->isEnabled());
    // The re-verify button is already present during the scan, but it stays disabled until the
    // scan is over.
    ASSERT_TRUE(view.sectorLog()->reVerifyButton());
    EXPECT_FALSE(view.sectorLog()->reVerifyButton()->isEnabled());

    QTest::mouseClick(controls->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().isSurfacePaused());
    EXPECT_EQ(controls->pauseButton()->text(), "Resume");
    // Stop is clicked while the scan is paused and the scanner still held, so the tab has to
    // accept it in that state. The release then lets the worker return, and finishScan brings its
    // end into the tab.
    QTest::mouseClick(controls->stopButton(), Qt::LeftButton);
    surfaceScanner->release();
    finishScan();
    EXPECT_TRUE(controls->startButton()->isVisible());
    EXPECT_TRUE(controls->modePicker()->isEnabled());
}

TEST_F(SurfaceScanViewTests, AFinishedScanWithBadBlocksOffersExportsReVerifyAndClone) {
    auto& view = tab();
    // 75 bad blocks are more than the log lists: it stops at 60 rows, as the row count below
    // checks.
    surfaceScanner->answer = FakeSurfaceScanner::completeScan(75);
    QTest::mouseClick(view.controls()->startButton(), Qt::LeftButton);
    finishScan();
    auto* log = view.sectorLog();
    EXPECT_EQ(log->rowCount(), 60);
    ASSERT_TRUE(log->reVerifyButton());
    EXPECT_TRUE(log->reVerifyButton()->isEnabled());
    EXPECT_TRUE(log->cloneButton());
    EXPECT_FALSE(log->copyFilesButton());  // a raw scan names no files
    EXPECT_TRUE(view.heatMapCard()->csvButton()->isEnabled());

    QTest::mouseClick(log->reVerifyButton(), Qt::LeftButton);
    EXPECT_TRUE(viewModel().isReVerifyingBlocks());
    // The button is asked for again instead of being kept from before the click, so the check does
    // not depend on the log keeping the same widget.
    EXPECT_FALSE(view.sectorLog()->reVerifyButton()->isEnabled());
    runPostedUntil([&] { return !viewModel().isReVerifyingBlocks(); });
    // A vector with the single element 3: one click asked the scanner for one re-verification, of
    // three passes.
    EXPECT_EQ(surfaceScanner->reVerifyPasses(), std::vector<int>{3});
}

TEST_F(SurfaceScanViewTests, ATypedPathKeepsFocusAndCursorAndAFileModeHidesTheRange) {
    auto& view = tab();
    auto* field = view.controls()->targetField();
    // A widget reports focus only inside the active window, so the window is activated and waited
    // for before the field is given focus.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    field->setFocus();
    QTest::keyClicks(field, "/srv/disk.img");
    // Position 4 lies inside the 13 characters typed. Setting a line edit's text moves its cursor
    // to the end, so a tab that rewrote the field on a change would show up here as 13 instead of
    // 4.
    field->setCursorPosition(4);
    // Anything the tab follows changes meanwhile.
    viewModel().setSurfaceRange(10, 90);
    viewModel().setLanguage(vyra::VyraLanguage::tr);
    EXPECT_EQ(viewModel().surfaceCustomPath(), "/srv/disk.img");
    EXPECT_EQ(field->text(), "/srv/disk.img");
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(view.controls()->clearButton()->isVisible());

    QTest::mouseClick(view.controls()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(viewModel().surfaceCustomPath(), "");
    EXPECT_FALSE(view.controls()->clearButton()->isVisible());

    EXPECT_TRUE(view.controls()->rangeRow()->isVisible());
    viewModel().setSurfaceScanMode(SurfaceScanMode::deepVolumeFiles);
    EXPECT_FALSE(view.controls()->rangeRow()->isVisible());
    viewModel().setSurfaceScanMode(SurfaceScanMode::fullLinear);
    EXPECT_TRUE(view.controls()->rangeRow()->isVisible());
    // Hiding the row does not reset the range: the 10 set above is still there once a raw mode
    // brings the row back.
    EXPECT_EQ(viewModel().surfaceRangeStartPercent(), 10);
}

// With 90..100 one step takes the start to 95. Another would put it on the end at 100, and a step
// down of the end would put that on the start at 95, so both of those buttons are disabled.
TEST_F(SurfaceScanViewTests, SteppersMoveByFiveAndStopAtTheOtherEnd) {
    auto& view = tab();
    viewModel().setSurfaceRange(90, 100);
    auto* start = view.controls()->startStepper();
    QTest::mouseClick(start->incrementButton(), Qt::LeftButton);
    EXPECT_EQ(viewModel().surfaceRangeStartPercent(), 95);
    EXPECT_FALSE(start->incrementButton()->isEnabled());
    EXPECT_FALSE(view.controls()->endStepper()->decrementButton()->isEnabled());
    QTest::mouseClick(start->decrementButton(), Qt::LeftButton);
    EXPECT_EQ(viewModel().surfaceRangeStartPercent(), 90);
}

TEST_F(SurfaceScanViewTests, AClickOnTheMapInspectsACellAndTheCloseButtonLetsGo) {
    auto& view = tab();
    auto answer = FakeSurfaceScanner::completeScan(1);
    // Thirty-three samples cover cells 0 to 32. The ones that resize adds have default values, so
    // every index is written out below to match its position.
    answer.cellSamples.resize(33);
    for (std::size_t i = 0; i < answer.cellSamples.size(); ++i)
        answer.cellSamples[i].index = static_cast<std::int64_t>(i);
    answer.cellSamples[32].byteOffset = 1'048'576;
    answer.cellSamples[32].filePath = "/srv/movie.mov";
    surfaceScanner->answer = answer;
    QTest::mouseClick(view.controls()->startButton(), Qt::LeftButton);
    finishScan();
    auto* map = view.heatMapCard()->heatMap();
    QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRectInWidget(32).center().toPoint());
    EXPECT_EQ(viewModel().selectedSurfaceCellIndex(), 32);
    // A cell without a sample is ignored.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRectInWidget(40).center().toPoint());
    // Cell 40 is drawn on the map but lies past the last sample, so the click neither moves the
    // selection nor clears it.
    EXPECT_EQ(viewModel().selectedSurfaceCellIndex(), 32);

    const auto inspectors = childrenOf<SurfaceBlockInspector>(view);
    ASSERT_EQ(inspectors.size(), 1u);
    const auto buttons = childrenOf<vyra::VyraSymbolButton>(*inspectors.front());
    // The buttons are told apart only by their order among the inspector's children. A button
    // added to the inspector fails here, before front() and back() could press the wrong one.
    ASSERT_EQ(buttons.size(), 2u);  // reveal, close
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    EXPECT_EQ(desktop->revealedFiles, std::vector<std::filesystem::path>{"/srv/movie.mov"});
    QTest::mouseClick(buttons.back(), Qt::LeftButton);
    EXPECT_EQ(viewModel().selectedSurfaceCellIndex(), std::nullopt);
    // Widgets given to deleteLater go only when their deferred delete event is delivered, which
    // returning to the test does not do. Without this line the closed inspector could still be
    // found as a child.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(childrenOf<SurfaceBlockInspector>(view).empty());
}

// The tab in a window shorter than its content, at the studio's narrowest width: the sections a scan brings
// and the language's longer lines make the content taller while the window keeps its size. The content grows
// and scrolls; the card's lines lie one below the other, the tip under the map's last row of cells.
TEST_F(SurfaceScanViewTests, DuringARawScanTheTipLiesBelowTheMap) {
    auto& view = tab();
    view.resize(760, 600);
    QApplication::processEvents();
    auto answer = FakeSurfaceScanner::completeScan(0);
    for (std::int64_t index = 0; index < 97; ++index) {
        SurfaceBlockSample sample;
        sample.index = index;
        answer.cellSamples.push_back(sample);
    }
    surfaceScanner->answer = answer;
    // The scan is held for the whole language loop, so the card is measured in the state it has
    // while a scan runs.
    surfaceScanner->hold();
    QTest::mouseClick(view.controls()->startButton(), Qt::LeftButton);
    runPosted();
    for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
        SCOPED_TRACE(static_cast<int>(language));
        viewModel().setLanguage(language);
        // Layout changes arrive as posted events, so the geometry is read only after they have
        // been processed.
        QApplication::processEvents();
        auto* card = view.heatMapCard();
        std::vector<QWidget*> lines;
        // Only direct children share the card's coordinates, and a deeper widget's y would be
        // relative to another parent. Hidden children are left out because they take no room in
        // the layout.
        for (auto* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) lines.push_back(child);
        }
        std::ranges::sort(lines, {}, [](const QWidget* line) { return line->y(); });
        // Without the map among the lines, the comparison below could pass without ever having
        // looked at it.
        ASSERT_NE(std::ranges::find(lines, card->heatMap()), lines.end());
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // QRect::bottom() is the last row inside the rectangle, so a strict comparison is
            // enough: a line ending at row 199 and the next starting at row 200 pass, while a
            // single shared row fails.
            EXPECT_GT(lines[i]->geometry().top(), lines[i - 1]->geometry().bottom())
                << lines[i]->metaObject()->className() << " over " << lines[i - 1]->metaObject()->className();
        }
    }
    surfaceScanner->release();
    QTest::mouseClick(view.controls()->stopButton(), Qt::LeftButton);
    finishScan();
}

// The names are written out by hand, so a symbol newly used in the tab is checked only once it is
// added to this list.
TEST_F(SurfaceScanViewTests, EverySymbolOfTheTabIsDrawnRatherThanTheFallbackRing) {
    for (const auto* symbol :
         {"pause.fill", "play.fill", "stop.fill", "magnifyingglass.circle.fill", "folder", "xmark.circle.fill",
          "exclamationmark.triangle.fill", "square.and.arrow.up", "map", "folder.fill", "doc.on.doc",
          "list.bullet.clipboard", "arrow.triangle.2.circlepath", "lifepreserver.fill", "exclamationmark.octagon.fill",
          "checkmark.seal.fill", "square.grid.3x3.topleft.filled", "waveform.path.ecg", "chart.line.downtrend.xyaxis",
          "checkmark.arrow.trianglehead.counterclockwise"}) {
        EXPECT_TRUE(vyra::vyraHasSymbol(symbol)) << symbol;
    }
}

TEST_F(SurfaceScanViewTests, AnErrorShowsInTheBanner) {
    auto& view = tab();
    // With the selection cleared, the drives gone and no path typed, a scan has no target. The
    // error is there right after the click, with no posted work to run first.
    viewModel().setSelectedDriveID(std::nullopt);
    inspection->setDrives({});
    refresh();
    QTest::mouseClick(view.controls()->startButton(), Qt::LeftButton);
    ASSERT_TRUE(viewModel().surfaceErrorText());
    EXPECT_TRUE(view.errorBanner()->isVisible());
    EXPECT_EQ(view.errorBanner()->message().toStdString(), *viewModel().surfaceErrorText());
}

// A message of several lines (a raw read refused for want of rights) shows whole at the tab's smallest width.
TEST_F(SurfaceScanViewTests, ABannerOfSeveralLinesIsAsTallAsItsMessage) {
    auto& view = tab();
    view.resize(760, 800);
    // The fake scanner fails the scan with this exception, and its text has to wrap at the narrow
    // width for the checks below to mean anything.
    surfaceScanner->failure = std::make_exception_ptr(std::runtime_error(
        "Reading /dev/rdisk4 raw needs root or membership in the disk group (Permission denied). Run it as root "
        "(sudo), or add your user to the disk group (sudo usermod -aG disk $USER) and log in again. Until then, "
        "the file modes read the volume's files without either."));
    viewModel().startSurfaceScan();
    finishScan();
    QApplication::processEvents();
    auto* banner = view.errorBanner();
    ASSERT_TRUE(banner->isVisible());
    auto* message = banner->findChildren<QLabel*>().constFirst();
    // The message is taken to be the banner's first label, and this assertion stops the test if
    // another label ever comes before it.
    ASSERT_EQ(message->text(), banner->message());
    // First proves that the text needs more than two lines at this width. Then the label must be
    // at least as tall as its wrapped text, and its lower edge must lie within the banner, so
    // nothing is cut off.
    EXPECT_GT(message->heightForWidth(message->width()), QFontMetrics(message->font()).height() * 2);
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    EXPECT_LE(message->geometry().bottom(), banner->rect().bottom());
}

// A device node typed as the target is read raw: a file mode gives way, and only the raw modes are offered.
TEST_F(SurfaceScanViewTests, ATypedDeviceNodeIsOfferedOnlyTheRawModes) {
    auto& view = tab();
    viewModel().setSurfaceScanMode(SurfaceScanMode::volumeFiles);
    auto* picker = view.controls()->modePicker();
    // Collects the modes whose entries are enabled, since one that is not offered stays in the
    // list as a disabled entry. Row i is read as the i-th of allCases, so the picker must keep its
    // entries in that order.
    const auto offered = [&] {
        std::vector<SurfaceScanMode> modes;
        const auto& all = allCases(host::Tag<SurfaceScanMode>{});
        for (int i = 0; i < picker->count(); ++i) {
            if (picker->model()->flags(picker->model()->index(i, 0)) & Qt::ItemIsEnabled) {
                modes.push_back(all[static_cast<std::size_t>(i)]);
            }
        }
        return modes;
    };
    const auto everyMode = offered();
    viewModel().setSurfaceCustomPath("/dev/rdisk22");
    // Typing the device node is enough to move the view model off volumeFiles, with no click on
    // the picker.
    EXPECT_FALSE(isFileBased(viewModel().surfaceScanMode()));
    const auto rawModes = offered();
    EXPECT_FALSE(rawModes.empty());
    for (const auto mode : everyMode) {
        // Checks both directions: each raw mode offered before is still offered, and each file
        // mode is not.
        EXPECT_EQ(std::ranges::find(rawModes, mode) != rawModes.end(), !isFileBased(mode)) << rawValue(mode);
    }
    // An image path is no device node, so the modes offered at the start all come back.
    viewModel().setSurfaceCustomPath("/srv/disk.img");
    EXPECT_EQ(offered(), everyMode);
}

}  // namespace
}  // namespace drevon::app::testing
