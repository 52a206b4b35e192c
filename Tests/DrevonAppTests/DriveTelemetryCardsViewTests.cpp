// The telemetry column as a widget: which cards it shows for a drive, and the cards whose behaviour lives in the
// widget (buttons that call the view model, the slider, the disclosure's open state, the oscilloscope's repaint).
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include "DrevonApp/Views/ApfsPartitionHealthCard.hpp"
#include "DrevonApp/Views/BaselineWatchdogCard.hpp"
#include "DrevonApp/Views/DriveTelemetryCardsView.hpp"
#include "DrevonApp/Views/EnduranceForecastCard.hpp"
#include "DrevonApp/Views/KernelAndUsbBridgeCard.hpp"
#include "DrevonApp/Views/LiveIOOscilloscopeCard.hpp"
#include "DrevonApp/Views/MiniTelemetryCell.hpp"
#include "DrevonApp/Views/NandArchitectureCard.hpp"
#include "DrevonApp/Views/NvmeDeepTelemetryCard.hpp"
#include "DrevonApp/Views/TopWritersCard.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraLineMetrics.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app::testing {
namespace {

using namespace std::chrono_literals;

// Collects the labels at any depth that would be seen if the widget were shown. isVisibleTo()
// looks at hidden states up to the given widget, so this also works for a view that was never put
// on screen.
QStringList shownTexts(const QWidget& widget) {
    QStringList texts;
    for (auto* label : widget.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&widget)) texts << label->text();
    }
    return texts;
}

// Takes the first button with exactly this text. Gives null if there is none, and also if the one
// found is not a VyraButton, as the search ends there.
vyra::VyraButton* buttonNamed(const QWidget& widget, const QString& text) {
    for (auto* button : widget.findChildren<QAbstractButton*>()) {
        if (button->text() == text) return dynamic_cast<vyra::VyraButton*>(button);
    }
    return nullptr;
}

// Counts the layout passes asked of the column and everything in it.
class LayoutRequestCounter : public QObject {
public:
    // The filter sits on the application, since layout requests go to the individual widgets and a
    // filter on the root would see its own events only.
    explicit LayoutRequestCounter(QWidget& root) : root_(root) { qApp->installEventFilter(this); }
    ~LayoutRequestCounter() override { qApp->removeEventFilter(this); }

    // Starts at zero with the counter's construction, so earlier layout passes do not count.
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events also go to objects that are not widgets, for which the cast gives null. Widgets
        // outside the column are passed over, so another window's layout does not disturb the
        // count.
        if (event->type() == QEvent::LayoutRequest && widget && (widget == &root_ || root_.isAncestorOf(widget))) {
            ++count;
        }
        // False lets the event go on to its receiver: counting must not stop the layout it counts.
        return false;
    }

private:
    QWidget& root_;
};

class DriveTelemetryCardsViewTests : public StudioFixture {
protected:
    // Qt needs an application object before the first widget is built, and the tests build their
    // views after this constructor.
    DriveTelemetryCardsViewTests() { testsupport::qtApplication(); }

    static bool shows(const DriveTelemetryCardsView& view, const QWidget* card) { return card->isVisibleTo(&view); }
};

TEST_F(DriveTelemetryCardsViewTests, EachCardShowsOnlyWhenTheSelectedDriveCarriesItsData) {
    auto bare = makeDrive("disk2", "Bare");
    auto rich = makeDrive("disk4", "Rich");
    DriveHardwareCapabilities hardware;
    // Default values are enough here: what shows a card is that the drive has the structure, not
    // what stands in it.
    hardware.nandArchitecture = AppleNANDArchitecture{};
    rich.hardwareCapabilities = hardware;
    rich.partitionHealth = PartitionContainerHealth{};
    rich.nvmeTelemetry = NVMeExtendedTelemetry{};
    rich.wearPercent = 3;
    rich.totalBytesWritten = 4e13;
    inspection->setDrives({bare, rich});
    refresh();
    // disk2 comes first in the list and is therefore the selected drive when the view is built.
    DriveTelemetryCardsView view(viewModel());

    const std::vector<QWidget*> dataCards{view.kernelAndUsbBridgeCard(), view.enduranceForecastCard(),
                                          view.apfsPartitionHealthCard(), view.nandArchitectureCard(),
                                          view.nvmeDeepTelemetryCard()};
    for (auto* card : dataCards) EXPECT_FALSE(shows(view, card));
    // The oscilloscope needs no data from the report, so it shows even for the bare drive.
    EXPECT_TRUE(shows(view, view.liveIOOscilloscopeCard()));
    EXPECT_FALSE(shows(view, view.topWritersCard()));  // the fixture lists no writers

    // The cards follow the selection within the call, as no events or posted work are run before
    // the check.
    viewModel().setSelectedDriveID("disk4");
    for (auto* card : dataCards) EXPECT_TRUE(shows(view, card));
    // Hardware alone: the header without a link chip and only the hardware chips.
    EXPECT_FALSE(shownTexts(*view.kernelAndUsbBridgeCard()).contains("USB"));

    // Going back checks that the cards are hidden again and do not keep the rich drive's data on
    // show.
    viewModel().setSelectedDriveID("disk2");
    for (auto* card : dataCards) EXPECT_FALSE(shows(view, card));
}

TEST_F(DriveTelemetryCardsViewTests, TheWritersOfAnOrdinaryUserAreSaidToBeOnlyTheirOwnProcesses) {
    auto drive = makeDrive("disk2", "A");
    drive.physicalDisk.isInternal = true;
    inspection->setDrives({drive});
    writers->items = {{.pid = 7, .processName = "indexer", .executablePath = "/usr/bin/indexer",
                       .bytesWritten = 9'000'000, .bytesRead = 1}};
    for (const bool everyUser : {true, false}) {
        // Set before the refresh, which is what carries it to the card. A new view is built in
        // each pass.
        writers->everyUser = everyUser;
        refresh();
        DriveTelemetryCardsView view(viewModel());
        auto* card = view.topWritersCard();
        ASSERT_TRUE(shows(view, card));
        auto* note = card->findChild<QLabel*>("ownProcessesNote");
        ASSERT_NE(note, nullptr);
        // The note exists in both passes with its text in place, and only its visibility depends
        // on whose processes were listed.
        EXPECT_EQ(note->isVisibleTo(card), !everyUser);
        EXPECT_EQ(note->text().toStdString(),
                  "Only your own processes are listed: run as root to see those of every user.");
    }
}

// What the inspector says of others' bytes reaches the card with each refresh of the drives and of the list alone.
TEST_F(DriveTelemetryCardsViewTests, TheCardSaysWhichFiguresHoldAnotherProcesssBytes) {
    auto drive = makeDrive("disk2", "A");
    drive.physicalDisk.isInternal = true;
    inspection->setDrives({drive});
    // loop0 is the kernel thread behind a loop device: the bytes counted for it were written on
    // behalf of other processes, which is what the card has to say.
    writers->items = {{.pid = 7, .processName = "cp", .executablePath = "/usr/bin/cp", .bytesWritten = 9'000'000},
                      {.pid = 61, .processName = "loop0", .executablePath = "", .bytesWritten = 8'000'000}};
    refresh();
    DriveTelemetryCardsView view(viewModel());
    const auto says = [&](const std::string& words) {
        // The labels are joined by line breaks, so words are found inside a longer text but cannot
        // match across two labels.
        return shownTexts(*view.topWritersCard()).join(QLatin1Char('\n')).contains(QString::fromStdString(words));
    };
    EXPECT_TRUE(says("For others: a kernel thread writes for processes"));
    EXPECT_FALSE(says("deleted"));

    writers->discarded = {{.pid = 812, .processName = "rm", .bytes = 314'600'000}};
    // Reads the list of writers without inspecting the drives again. Its result is posted, so the
    // card changes after runPosted(). The byte count is shown in decimal units: 314,600,000 bytes
    // are 314.6 MB.
    viewModel().refreshDiskWriters();
    runPosted();
    EXPECT_TRUE(says("PID 812 (rm) deleted 314.6 MB that other processes wrote"));
    // The sentence has to go again too, this time by way of a full refresh of the drives.
    writers->discarded.clear();
    refresh();
    EXPECT_FALSE(says("deleted"));
}

TEST_F(DriveTelemetryCardsViewTests, ResettingTheBaselineShowsTheNewBaselineWithoutChanges) {
    auto drive = makeDrive("disk2", "A");
    inspection->setDrives({drive});
    // The first sight of the drive sets its baseline. It has no kernel counters yet, so the three
    // read errors that come with the next refresh count in full as +3.
    refresh();
    KernelDriverTelemetry kernel;
    kernel.readErrors = 3;
    drive.kernelTelemetry = kernel;
    inspection->setDrives({drive});
    refresh();
    DriveTelemetryCardsView view(viewModel());
    auto& card = *view.baselineWatchdogCard();
    ASSERT_TRUE(shows(view, &card));
    EXPECT_TRUE(shownTexts(card).contains("Kernel Err: +3"));
    EXPECT_TRUE(shownTexts(card).contains("Active Degradation Detected Since Baseline!"));

    auto* reset = buttonNamed(card, "Reset Baseline");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->toolTip(), "Acknowledge current counters as the new zero-delta baseline");
    // The reset takes the current counters as the baseline, so 3 against 3 gives +0. The card
    // stays on show with its calm wording, and no refresh is needed for that.
    reset->click();
    EXPECT_TRUE(shownTexts(card).contains("Kernel Err: +0"));
    EXPECT_TRUE(shownTexts(card).contains("Degradation Watchdog Baseline Active"));
}

TEST_F(DriveTelemetryCardsViewTests, TheOscilloscopeRepaintsEachSampleWithoutLayingTheColumnOutAgain) {
    // A driver that keeps error counters: its window counts are measurements.
    auto drive = makeDrive("disk2", "A");
    KernelDriverTelemetry kernel;
    kernel.bsdName = "disk2";
    drive.kernelTelemetry = kernel;
    inspection->setDrives({drive});
    refresh();
    DriveTelemetryCardsView view(viewModel());
    // The view is shown at a fixed size and its events are run, so the column has a real layout
    // before the live monitor changes it.
    view.resize(760, 1200);
    view.show();
    QApplication::processEvents();
    auto& card = *view.liveIOOscilloscopeCard();
    EXPECT_FALSE(card.plot()->isVisibleTo(&view));
    EXPECT_TRUE(shownTexts(card).contains(
        "Paused to maintain 0.0% idle CPU. Click 'Start Live Monitor' to watch real-time Read/Write MB/s, IOPS, and "
        "kernel error spikes."));

    buttonNamed(card, "Start Live Monitor")->click();
    EXPECT_TRUE(viewModel().isLiveIOMonitorEnabled());
    EXPECT_TRUE(card.plot()->isVisibleTo(&view));
    // The switch from the note to the plot lays the column out; let that settle first.
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();

    // Created after the column has settled, so what it counts can come from the samples alone.
    LayoutRequestCounter layouts(view);
    for (std::size_t second = 1; second <= 3; ++second) {
        sampler->setReadMBps(static_cast<double>(second) * 10);
        // The first sample is taken when the monitor starts, so the clock moves only for the
        // second and third. The sampler's value is set beforehand so that the sample due next
        // picks it up: 10, 20, then 30 MB/s.
        if (second > 1) scheduler.advance(1s);
        // Posted work is run until the sample has arrived, as the checks below need three of them
        // in the window.
        runPostedUntil([&] { return viewModel().liveIOSamples().size() == second; });
        // Delivers a layout request the sample may have caused. Left in the queue it would go
        // uncounted, and the check for zero would prove nothing.
        QApplication::processEvents();
    }
    EXPECT_EQ(layouts.count, 0);
    const auto lines = shownTexts(card);
    EXPECT_TRUE(lines.contains("Window Errors: 0 · Retries: 0"));
    // Only the start of the line is compared, which holds the last value set, so the figures after
    // it are left open.
    EXPECT_TRUE(std::ranges::any_of(lines, [](const QString& text) { return text.startsWith("R 30.0 MB/s"); }));

    // The button is looked up by the label it carries while the monitor runs. Pausing puts the
    // note back in place of the plot.
    buttonNamed(card, "Pause Monitor")->click();
    EXPECT_FALSE(viewModel().isLiveIOMonitorEnabled());
    EXPECT_FALSE(card.plot()->isVisibleTo(&view));
}

TEST_F(DriveTelemetryCardsViewTests, TheSliderWritesTheDailyVolumeAndTheCardShowsItsForecast) {
    auto drive = makeDrive("disk2", "A");
    drive.wearPercent = 3;
    drive.totalBytesWritten = 4e13;
    drive.physicalDisk.sizeBytes = 1'000'000'000'000;
    inspection->setDrives({drive});
    refresh();
    DriveTelemetryCardsView view(viewModel());
    auto& card = *view.enduranceForecastCard();
    // Changing the value in code sends the same signal as moving the handle, so this takes the
    // user's path into the view model.
    card.slider()->setValue(card.slider()->maximum());
    EXPECT_EQ(viewModel().whatIfDailyWriteGB(), 500);
    // 500 GB a day over a year of about 365.25 days is 182.6 TB. With 365 days the text would read
    // 182.5.
    EXPECT_TRUE(shownTexts(card).contains(QString::fromUtf8("Daily Write Load: 500 GB/day (182.6 TB/yr)")));

    viewModel().setWhatIfDailyWriteGB(75);
    // The slider's value is a position and not a number of gigabytes: 75 GB stands at 13. Code
    // that reads the slider has to convert it.
    EXPECT_EQ(card.slider()->value(), 13);
    EXPECT_EQ(viewModel().whatIfDailyWriteGB(), 75);  // following the view model writes nothing back
}

TEST_F(DriveTelemetryCardsViewTests, TheSnapshotListStaysOpenAcrossARefresh) {
    auto drive = makeDrive("disk2", "A");
    PartitionContainerHealth container;
    container.localSnapshotDates = {"2026-12-01-031500", "2026-12-02-031500"};
    drive.partitionHealth = container;
    inspection->setDrives({drive});
    refresh();
    DriveTelemetryCardsView view(viewModel());
    auto& card = *view.apfsPartitionHealthCard();
    // The list starts closed, so the dates are not among the shown texts although the drive
    // carries them.
    EXPECT_FALSE(shownTexts(card).contains(QString::fromUtf8("• 2026-12-01-031500")));
    card.snapshotDisclosure()->click();
    EXPECT_TRUE(shownTexts(card).contains(QString::fromUtf8("• 2026-12-01-031500")));
    // The refresh delivers the drive anew and the card takes its data again. The open state is not
    // part of that data, so the widget has to keep it itself.
    refresh();
    EXPECT_TRUE(card.snapshotDisclosure()->isChecked());
    // The second date is checked here, to show that the list is filled after the refresh and not
    // merely marked as open.
    EXPECT_TRUE(shownTexts(card).contains(QString::fromUtf8("• 2026-12-02-031500")));
}

TEST_F(DriveTelemetryCardsViewTests, EverySymbolOfTheCardsIsDrawnRatherThanLeftAsTheFallbackRing) {
    // The list is written by hand, so a symbol newly used on a card is covered only once its name
    // is added here.
    for (const auto* symbol : {"checkmark.shield.fill",
                               "scope",
                               "internaldrive.fill",
                               "cable.connector",
                               "thermometer.medium",
                               "folder.badge.gearshape",
                               "arrow.turn.down.right",
                               "exclamationmark.octagon.fill",
                               "lifepreserver.fill",
                               "exclamationmark.triangle.fill",
                               "waveform.and.magnifyingglass",
                               "cpu.fill",
                               "number",
                               "bolt.horizontal.fill",
                               "tortoise.fill",
                               "bolt.trianglebadge.exclamationmark.fill",
                               "bolt.fill",
                               "barcode",
                               "square.grid.2x2",
                               "rectangle.split.3x1",
                               "checkmark.seal.fill",
                               "waveform.path.ecg.rectangle",
                               "pause.circle.fill",
                               "play.circle.fill",
                               "calendar.badge.clock",
                               "cylinder.split.1x2.fill",
                               "lock.shield.fill",
                               "lock.open",
                               "camera.metering.matrix",
                               "sparkles.rectangle.stack",
                               "lock.fill",
                               "internaldrive",
                               "chevron.right",
                               "chevron.down",
                               "flame.circle.fill",
                               "flame.fill",
                               "app.fill",
                               "arrow.clockwise",
                               "memorychip"}) {
        // The check does not end the test and prints the name, so one run reports each symbol that
        // is missing.
        EXPECT_TRUE(vyra::vyraHasSymbol(symbol)) << symbol;
    }
}

// A sentence in place of a figure is shown whole, on two lines where the tile is too narrow for one, and the tile
// is as tall as its lines: never shorter (the second line cut off), never a spare line taller.
TEST_F(DriveTelemetryCardsViewTests, ATileSaysACounterIsNotReportedInFullAndNoTallerThanItsLines) {
    struct Case {
        std::string_view sentence;
        // 298 is the narrowest width for two columns of 145 with a gap of 8 between them. Three
        // would need 451, so 420 still gives two, of (420 - 8) / 2 = 206 each.
        int gridWidth;  // two columns of the card's grid: 145 points each at 298, 206 at 420
        int lines;
    };
    // The English sentence fits a narrow tile's line once shrunk, the Turkish one a wider tile's.
    for (const auto& [sentence, gridWidth, lines] :
         {Case{kCountersNotReportedTR, 298, 2}, Case{kCountersNotReportedEN, 298, 1},
          Case{kCountersNotReportedTR, 420, 1}}) {
        const std::string notReported(sentence);
        SCOPED_TRACE(notReported + " at " + std::to_string(gridWidth));
        QWidget cells;
        auto* grid = new vyra::VyraAdaptiveGridLayout(145, 8, 8, vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum,
                                                      &cells);
        // Without margins the columns share the full width, which the figures above rely on.
        grid->setContentsMargins(0, 0, 0, 0);
        auto* tile = new MiniTelemetryCell({"Çekirdek Hata (O/Y)", notReported, vyra::VyraColor::white(1)});
        addMiniTelemetryCell(*grid, tile);
        // A second tile with a short value fills the other column, so the first has a neighbour in
        // its row as on the card.
        addMiniTelemetryCell(*grid,
                             new MiniTelemetryCell({"Ort. Gecikme (O/Y)", "5.56 / 11.18 ms", vyra::VyraColor::white(1)}));
        cells.resize(gridWidth, 100);
        cells.show();
        // One layout pass can ask for another, so several turns are run before the height is read.
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
        // The height of 100 was a placeholder. The grid is now given just the height it asks for
        // at this width, so the tile is measured without spare room.
        cells.resize(gridWidth, cells.heightForWidth(gridWidth));
        QApplication::processEvents();
        auto* value = testsupport::childOf<vyra::VyraElidedLabel>(*tile);
        ASSERT_NE(value, nullptr);
        const auto shown = value->shownLines();
        // A shortened text would end in an ellipsis and differ here. simplified() evens out the
        // spaces where the lines were joined.
        EXPECT_EQ(shown.join(' ').simplified(), QString::fromStdString(notReported));
        EXPECT_EQ(shown.size(), lines);
        // The lines as drawn: the first with the room of accented capitals above it, the others a line apart.
        const QFontMetricsF metrics(value->shownFont());
        // Measured with the font the label really draws in, which may be smaller than the one it
        // was given. One line takes the full line height, and a second adds one line spacing.
        const double drawn = vyra::vyraLineMetrics(value->shownFont()).height() + (lines - 1) * metrics.lineSpacing();
        // Widget heights are whole numbers, so the fraction of the computed height is dropped. The
        // upper bound of half a line more leaves room for rounding but not for an empty line.
        EXPECT_GE(value->height(), std::floor(drawn));
        EXPECT_LT(value->height(), drawn + metrics.lineSpacing() / 2);
        // The label's lower edge, in the tile's coordinates, must lie inside the tile. A label
        // tall enough for its lines would still be cut off if it reached beyond.
        EXPECT_LE(value->mapTo(tile, QPoint(0, value->height())).y(), tile->height());
    }
}

}  // namespace
}  // namespace drevon::app::testing
