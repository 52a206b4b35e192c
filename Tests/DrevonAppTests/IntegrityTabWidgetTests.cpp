// What lives in the integrity tab's widgets: the buttons call the view model, the volume pickers of the cards
// share one volume, a running test keeps its Stop when its volumes go away, and outside text stays plain.
#include <QComboBox>
#include <QLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <stdexcept>

#include <gtest/gtest.h>

#include "DrevonApp/Views/CapacityIntegrityCard.hpp"
#include "DrevonApp/Views/DataConsistencyCard.hpp"
#include "DrevonApp/Views/FirstAidCard.hpp"
#include "DrevonApp/Views/FirstAidReportBlock.hpp"
#include "DrevonApp/Views/FirstAidVolumeRow.hpp"
#include "DrevonApp/Views/IntegrityAndStressView.hpp"
#include "DrevonApp/Views/IntegrityCapsule.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegrityResultPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"
#include "DrevonApp/Views/SelfTestCard.hpp"
#include "DrevonApp/Views/SelfTestReportPanel.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app::testing {
namespace {

using Flag = IntegrityBenchEngines::Flag;

// The bench functions of this fixture are replaced test by test. Those that wait for the stop flag
// hold a run open, so the widgets can be looked at in the middle of it.
class IntegrityTabWidgetTests : public StudioFixture {
protected:
    // A QWidget may not be constructed before the Qt application exists; the test bodies build
    // their cards after this constructor has run.
    IntegrityTabWidgetTests() { testsupport::qtApplication(); }

    // May be called again while a card is alive: the refresh makes the view model take over the
    // new list, which is how a test unplugs a drive or plugs one in.
    void showDrives(std::vector<DriveDiagnosticReport> drives) {
        inspection->setDrives(std::move(drives));
        refresh();
    }

    // Call this anew for each look, as the waiting lambdas do, so that the condition is tested
    // against the current state.
    const IntegrityBenchState& state() { return viewModel().integrityBench(); }
};

// The row normally depends on a volume being there; a running check must override that, or the
// user would lose the one button that ends it.
TEST_F(IntegrityTabWidgetTests, ARunningCheckKeepsItsStopWhenItsVolumesGoAwayAndStopEndsIt) {
    // The fake check holds until a stop is asked for and then reports itself as cancelled by a
    // flag in its result, not by throwing.
    bench->consistency = [](const Flag& shouldCancel) {
        FakeBench::waitForStop(shouldCancel);
        DataConsistencyResult result;
        result.wasCancelled = true;
        return result;
    };
    showDrives({makeDrive("disk4", "USB", {"/media/usb"})});
    DataConsistencyCard card(viewModel());
    auto* row = card.volumeRow();
    ASSERT_FALSE(row->isHidden());
    EXPECT_FALSE(row->startButton()->isHidden());
    EXPECT_TRUE(row->stopButton()->isHidden());

    row->startButton()->click();
    // Progress arrives through posted work, so the queue is run until the half-way report is in.
    // The progress is empty before the first report, hence the test ahead of the arrow.
    runPostedUntil([&] { return state().consistencyProgress && state().consistencyProgress->fraction == 0.5; });
    EXPECT_TRUE(row->startButton()->isHidden());
    EXPECT_FALSE(row->stopButton()->isHidden());
    // The size belongs to the run under way, so it cannot be changed until the run is over.
    EXPECT_FALSE(card.sizePicker()->isEnabled());
    EXPECT_FALSE(card.progressPanel()->isHidden());
    EXPECT_EQ(card.progressPanel()->phase().toStdString(), "Reading");
    EXPECT_EQ(card.progressPanel()->figures().toStdString(), "1 B · Mismatch: 0");
    EXPECT_EQ(card.progressPanel()->extraLine().toStdString(), "a.bin");
    EXPECT_EQ(card.progressPanel()->tint(), studioColor(SmartVisualStyle::accent()));
    // Comparing twice the value with the maximum checks the half without fixing the bar's scale:
    // 500 of 1000 passes as well as 50 of 100.
    EXPECT_EQ(card.progressPanel()->bar()->value() * 2, card.progressPanel()->bar()->maximum());

    // The drive is unplugged: no volume is offered any more, the check still runs.
    showDrives({makeDrive("disk4", "USB")});
    // If a volume were still active here, the row would be visible for the ordinary reason and the
    // lines below would prove nothing.
    ASSERT_FALSE(viewModel().activeBenchmarkVolume());
    EXPECT_FALSE(row->isHidden());
    EXPECT_FALSE(row->stopButton()->isHidden());
    EXPECT_TRUE(row->startButton()->isHidden());

    row->stopButton()->click();
    runPostedUntil([&] { return !state().isCheckingConsistency; });
    // Stopped is not passed; without a volume the row is gone.
    EXPECT_TRUE(row->isHidden());
    EXPECT_FALSE(card.resultPanel()->isHidden());
    EXPECT_EQ(card.resultPanel()->symbol(), "exclamationmark.octagon.fill");
    EXPECT_EQ(card.resultPanel()->verdict().toStdString(), "Double-read consistency check cancelled by user.");
}

// Neither picker owns the choice: a pick goes to the view model, and both rows are filled from
// there.
TEST_F(IntegrityTabWidgetTests, TheCardsPickersShowAndChangeTheOneBenchVolume) {
    auto drive = makeDrive("disk4", "USB", {"/media/a", "/media/b"});
    drive.physicalDisk.volumes[0].name = "Alpha";
    drive.physicalDisk.volumes[1].name = "Beta";
    // A read-only volume is still offered and can be chosen; it is marked with "(RO)" behind its
    // name.
    drive.physicalDisk.volumes[1].isReadOnly = true;
    showDrives({drive});
    IntegrityAndStressView tab(viewModel());
    auto* consistency = tab.dataConsistencyCard()->volumeRow();
    auto* capacity = tab.capacityIntegrityCard()->volumeRow();
    ASSERT_EQ(consistency->picker()->count(), 2);
    EXPECT_EQ(consistency->picker()->itemText(1).toStdString(), "Beta (RO)");
    EXPECT_EQ(consistency->picker()->currentIndex(), 0);
    EXPECT_TRUE(capacity->readOnlyTag()->isHidden());

    // QComboBox sends activated for a choice made by the user, not for setCurrentIndex. Emitting
    // it leaves the combo's own index alone, so index 1 in the other card can have come from the
    // view model alone.
    emit consistency->picker()->activated(1);
    EXPECT_EQ(viewModel().selectedBenchmarkVolumeID(), "disk4s2");
    EXPECT_EQ(capacity->picker()->currentIndex(), 1);
    // Only the writing card warns; its Start stays for the view model to refuse.
    EXPECT_FALSE(capacity->readOnlyTag()->isHidden());
    EXPECT_TRUE(consistency->readOnlyTag()->isHidden());
    // The click gets through to the view model, which starts nothing and explains itself in a
    // toast.
    capacity->startButton()->click();
    EXPECT_FALSE(state().isVerifyingCapacity);
    // U+2068 and U+2069 isolate the volume name, so that a name written right to left cannot
    // reorder the sentence around it.
    EXPECT_EQ(viewModel().toastMessage(), "\u2068Beta\u2069 is mounted read-only (e.g. NTFS). Choose a writable volume.");
}

// The two runs have separate flags, progress and stop requests; ending one may not touch the panel
// or the Stop of the other.
TEST_F(IntegrityTabWidgetTests, TwoCardsRunAtOnceEachFollowingItsOwnTest) {
    bench->consistency = [](const Flag& shouldCancel) {
        FakeBench::waitForStop(shouldCancel);
        return DataConsistencyResult{};
    };
    // The return type must be written out: the body only throws, so it would otherwise be deduced
    // as void. A cancelled capacity run ends with an exception, unlike the consistency check,
    // which returns a result.
    bench->capacity = [](const Flag& shouldCancel) -> CapacityVerifyResult {
        FakeBench::waitForStop(shouldCancel);
        throw std::runtime_error("Capacity integrity test cancelled (temporary test files removed).");
    };
    showDrives({makeDrive("disk4", "USB", {"/media/usb"})});
    IntegrityAndStressView tab(viewModel());
    auto* consistency = tab.dataConsistencyCard();
    auto* capacity = tab.capacityIntegrityCard();
    consistency->volumeRow()->startButton()->click();
    capacity->volumeRow()->startButton()->click();
    // Neither fake finishes before its stop, so this wait can end only if both runs are under way
    // together; a second run queued behind the first would never report its half.
    runPostedUntil([&] { return state().consistencyProgress->fraction == 0.5 && state().capacityProgress->fraction == 0.5; });
    EXPECT_FALSE(consistency->progressPanel()->isHidden());
    EXPECT_FALSE(capacity->progressPanel()->isHidden());

    capacity->volumeRow()->stopButton()->click();
    runPostedUntil([&] { return !state().isVerifyingCapacity; });
    EXPECT_TRUE(capacity->progressPanel()->isHidden());
    // The thrown cancellation leaves no verdict behind, so the card goes back to showing neither
    // progress nor result.
    EXPECT_TRUE(capacity->resultPanel()->isHidden());
    EXPECT_FALSE(consistency->progressPanel()->isHidden());
    EXPECT_FALSE(consistency->volumeRow()->stopButton()->isHidden());
    // This run still waits for its flag and has to be ended before the fixture goes away.
    consistency->volumeRow()->stopButton()->click();
    runPostedUntil([&] { return !state().isCheckingConsistency; });
}

// The badge is derived from the chosen size: fast at the size the card starts with, slow at 1024
// MiB.
TEST_F(IntegrityTabWidgetTests, TheSizePickerWritesItsSizeAndTheBadgeFollows) {
    showDrives({makeDrive("disk4", "USB", {"/media/usb"})});
    CapacityIntegrityCard card(viewModel());
    EXPECT_EQ(card.tagText().toStdString(), "AUTO-CLEAN .PART");
    EXPECT_EQ(card.speedTier(), ScanSpeedTier::fast);
    // Entry 3 is the 1024 MiB one; the signal is emitted by hand to stand for the user's choice.
    emit card.sizePicker()->popUp()->activated(3);
    EXPECT_EQ(state().sizes.capacityTestSizeMB, 1024);
    // Each test keeps its own size, so the consistency size stays at 64 when the capacity size
    // changes.
    EXPECT_EQ(state().sizes.consistencyTestSizeMB, 64);
    EXPECT_EQ(card.speedTier(), ScanSpeedTier::slow);
    EXPECT_EQ(card.sizePicker()->shownMB(), 1024);
}

// A size the picker does not offer (set other than through it) still reads in the pop-up, in its place among the
// offered ones; choosing an offered size afterwards drops it again.
TEST_F(IntegrityTabWidgetTests, TheSizePickerShowsTheChosenSizeEvenWhenItIsNotOneOfItsEntries) {
    // No drive is shown here, as the sizes do not depend on one.
    DataConsistencyCard card(viewModel());
    auto* popUp = card.sizePicker()->popUp();
    // The sizes are set as a whole, so a copy of the current ones is changed in one field to leave
    // the other as it was.
    auto sizes = state().sizes;
    sizes.consistencyTestSizeMB = 8;
    viewModel().setBenchSizes(sizes);
    EXPECT_EQ(popUp->currentText().toStdString(), "8 MiB");
    EXPECT_EQ(card.sizePicker()->shownMB(), 8);
    // 8 MiB is sorted in ahead of 32 MiB, which therefore moves from index 0 to index 1.
    EXPECT_EQ(popUp->itemText(1).toStdString(), "32 MiB");

    // The entry is looked up by its text because the extra size has shifted the indexes.
    emit popUp->activated(popUp->findText("256 MiB"));
    EXPECT_EQ(state().sizes.consistencyTestSizeMB, 256);
    EXPECT_EQ(popUp->currentText().toStdString(), "256 MiB");
    EXPECT_EQ(popUp->count(), 4);
    EXPECT_EQ(popUp->findText("8 MiB"), -1);
}

// The card is built before there is a drive, so the buttons must also come alive on a later
// refresh and not just at construction.
TEST_F(IntegrityTabWidgetTests, SelfTestButtonsNeedADriveAndStopAsksTheRunningTestToEnd) {
    SelfTestCard card(viewModel());
    EXPECT_FALSE(card.shortButton()->isEnabled());
    EXPECT_FALSE(card.extendedButton()->isEnabled());

    bench->selfTest = [](const Flag& shouldCancel) {
        FakeBench::waitForStop(shouldCancel);
        SmartSelfTestReport report;
        report.driveName = "USB";
        report.summaryEN = "Stopped.";
        return report;
    };
    showDrives({makeDrive("disk4", "USB")});
    ASSERT_TRUE(card.extendedButton()->isEnabled());
    card.extendedButton()->click();
    // Waiting for the stage text makes sure the test has really begun before it is stopped.
    runPostedUntil([&] { return state().selfTestStageText == "Probing"; });
    EXPECT_TRUE(card.shortButton()->isHidden());
    EXPECT_FALSE(card.stopButton()->isHidden());
    card.stopButton()->click();
    runPostedUntil([&] { return !state().isRunningSelfTest; });
    EXPECT_TRUE(card.stopButton()->isHidden());
    EXPECT_FALSE(card.reportPanel()->isHidden());
    // The header joins the drive name and the summary of the report with a dash.
    EXPECT_EQ(card.reportPanel()->headerText().toStdString(), "USB — Stopped.");
}

TEST_F(IntegrityTabWidgetTests, FirstAidVerifiesTheRowsVolumeAndShowsTheLogAsPlainText) {
    // Apart from the name and the output the report keeps its defaults, and in that form it is
    // shown as ISSUES FOUND.
    bench->verify = [] {
        VolumeVerifyReport report;
        report.volumeName = "USB";
        // A QLabel left at its default format would take these tags for rich text and draw bold
        // type; the log has to show them letter by letter.
        report.rawOutput = "<b>Inode 12</b> has errors";
        return report;
    };
    showDrives({makeDrive("disk4", "USB", {"/media/a", "/media/b"})});
    FirstAidCard card(viewModel());
    const auto rows = card.volumeRows();
    ASSERT_EQ(rows.size(), 2u);
    // The second row is used on purpose: a card that passed on the first or the selected volume
    // would give /media/a.
    rows[1]->verifyButton()->click();
    // One verification locks the button of every row, not just its own. The rows are asked for
    // again, since the pointers taken earlier would not do if the card had rebuilt its list.
    for (auto* row : card.volumeRows()) EXPECT_FALSE(row->verifyButton()->isEnabled());
    runPostedUntil([&] { return !state().isVerifyingVolume; });
    ASSERT_EQ(bench->calls().back().target, "/media/b");

    const auto blocks = card.reportBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->verdictText().toStdString(), "ISSUES FOUND");
    // The disclosure is a pointer that may be null, so it is checked before the click. The log
    // starts folded.
    ASSERT_TRUE(blocks[0]->logDisclosure());
    EXPECT_FALSE(blocks[0]->isLogShown());
    blocks[0]->logDisclosure()->click();
    EXPECT_TRUE(blocks[0]->isLogShown());
    EXPECT_EQ(blocks[0]->log()->textFormat(), Qt::PlainText);
    EXPECT_EQ(blocks[0]->log()->text().toStdString(), "<b>Inode 12</b> has errors");
    for (auto* row : card.volumeRows()) EXPECT_TRUE(row->verifyButton()->isEnabled());
}

TEST_F(IntegrityTabWidgetTests, WithoutMountedVolumesTheRowsAreGoneAndFirstAidSaysSo) {
    showDrives({makeDrive("disk4", "USB")});
    IntegrityAndStressView tab(viewModel());
    EXPECT_TRUE(tab.dataConsistencyCard()->volumeRow()->isHidden());
    EXPECT_TRUE(tab.capacityIntegrityCard()->volumeRow()->isHidden());
    EXPECT_TRUE(tab.firstAidCard()->volumeRows().empty());
    EXPECT_FALSE(tab.firstAidCard()->emptyListText()->isHidden());
    // A missing volume does not lock the size; a running test does.
    EXPECT_TRUE(tab.dataConsistencyCard()->sizePicker()->isEnabled());
}

// The text must not be cut while there is room for it, and the button has to stay at the right
// edge however wide the row is.
TEST(IntegrityVolumeRowWidget, TheNamedVolumeTakesTheRoomTheStartButtonLeaves) {
    testsupport::qtApplication();
    IntegrityVolumeRow row({.pickerMaximumWidth = 250, .startSymbol = "play.fill"}, {});
    IntegrityVolumeRowModel model;
    model.isShown = true;
    model.selectedID = "sdb1";
    model.fixedText = "Target Free Space: Archive (214.43 GB free)";
    row.update(model, {.pickerTitle = "Volume", .readOnlyTag = "Read-Only", .startLabel = "Verify Capacity",
                       .stopLabel = "Stop"});
    // The narrowest width at which both fit: the two size hints and 10 pixels between them.
    const int needed = row.fixedText()->sizeHint().width() + 10 + row.startButton()->sizeHint().width();
    // Once with no pixel to spare, and once with 180 extra ones that may not pull the button away
    // from the edge.
    for (const int spare : {0, 180}) {
        row.resize(needed + spare, row.sizeHint().height());
        // The row is never shown, so no event would bring its layout up to date; without this call
        // the old geometry would be measured.
        row.layout()->activate();
        EXPECT_GE(row.fixedText()->width(), row.fixedText()->sizeHint().width()) << spare;
        // QRect::right() is left + width - 1, so in a row 300 wide a button that touches the edge
        // ends at 299.
        EXPECT_EQ(row.startButton()->geometry().right(), row.width() - 1) << spare;
    }
}

// The symbols are looked up by name at run time, so a misspelt one would not stop the build; the
// failing name is printed.
TEST(IntegrityCardSymbols, EverySymbolTheCardsDrawComesFromTheTable) {
    testsupport::qtApplication();
    for (const auto* symbol : {"stop.fill", "bolt.shield.fill", "stethoscope", "checkmark.shield", "checkmark.shield.fill",
                               "checkmark.seal.fill", "exclamationmark.octagon.fill", "checkmark.rectangle.stack.fill",
                               "checkmark.circle.fill", "xmark.circle.fill", "xmark.octagon.fill", "internaldrive.fill",
                               "externaldrive.fill"}) {
        EXPECT_TRUE(vyra::vyraHasSymbol(symbol)) << symbol;
    }
}

}  // namespace
}  // namespace drevon::app::testing
