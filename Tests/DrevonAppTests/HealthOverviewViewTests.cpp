/*
 * Drives the health tab of the studio through real Qt widgets on top of a view model whose
 * inspection and desktop services are supplied by the fixture. A test sets the drives the
 * inspection will report, refreshes, and then looks for child widgets by type and text, or acts on
 * them and reads the result back from the view model. Updates may arrive through the event queue,
 * so posted work has to run before the widgets are checked. Lookups go by the visible English
 * text, which ties many tests to the interface language. Views refer to the fixture's view model
 * and must be destroyed before it.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "DrevonApp/Views/DisclosureHeader.hpp"
#include "DrevonApp/Views/DriveHealthOverviewView.hpp"
#include "DrevonApp/Views/DriveLabelEditorCard.hpp"
#include "DrevonApp/Views/EjectBlockersCard.hpp"
#include "DrevonApp/Views/FaultIsolationCard.hpp"
#include "DrevonApp/Views/HealthEmptyState.hpp"
#include "DrevonApp/Views/HealthLoadingSkeleton.hpp"
#include "DrevonApp/Views/SmartAttributeRow.hpp"
#include "DrevonApp/Views/SmartAttributesSection.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Services/DrevonToolPath.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon::app::testing {
namespace {

using testsupport::childOf;

// Visibility is taken relative to the given parent, so a label counts as shown even when the
// parent itself was never put on screen. Only a hidden widget between the label and the parent
// makes it fail.
bool showsLabel(const QWidget& parent, const QString& text) {
    // The generic parameter lets one predicate serve three label classes, of which the match may
    // be any. The text has to be equal as a whole, not just contained.
    const auto shown = [&](auto& label) { return label.text() == text && label.isVisibleTo(&parent); };
    return childOf<QLabel>(parent, shown) || childOf<SmartLineLabel>(parent, shown) ||
           childOf<vyra::VyraElidedLabel>(parent, shown);
}

// Carries the name in both languages, so a row built from it can be checked after a language
// change. The caller picks only the value; the remaining fields keep their defaults until a test
// sets them.
SmartAttributeItem reallocatedSectors(std::string value) {
    SmartAttributeItem attribute;
    attribute.id = "5";
    attribute.code = "05";
    attribute.nameEN = "Reallocated Sectors";
    attribute.nameTR = "Yeniden Atanan Sektörler";
    attribute.formattedValue = std::move(value);
    return attribute;
}

class HealthOverviewViewTests : public StudioFixture {
protected:
    // Qt aborts when a widget is built without an application object, so it is requested before a
    // test body runs.
    HealthOverviewViewTests() { testsupport::qtApplication(); }

    // The tab shown in an active window, so its fields can take the focus.
    std::unique_ptr<DriveHealthOverviewView> shownView() {
        // The caller owns the view. As a local of the test body it is destroyed before the fixture
        // tears down the view model it was built on.
        auto view = std::make_unique<DriveHealthOverviewView>(viewModel());
        view->resize(760, 640);
        view->show();
        // Keyboard focus belongs to the active window. Without this, setFocus() would only note
        // the wish and hasFocus() would stay false.
        QApplication::setActiveWindow(view.get());
        // Delivers the pending show, activation and layout events, so geometry and focus are
        // settled before the test uses the view.
        QApplication::processEvents();
        return view;
    }
};

TEST_F(HealthOverviewViewTests, ThePlaceholderShowsUntilTheFirstRefreshPublishesAndTheEmptyStateWithoutDrives) {
    // Nothing has been refreshed at this point, so the empty state is what a view without drives
    // starts with.
    DriveHealthOverviewView view(viewModel());
    EXPECT_TRUE(view.emptyState()->isVisibleTo(&view));
    inspection->setDrives({makeDrive("disk4", "USB Stick")});
    // Holding the inspection keeps the refresh unfinished, which gives the test time to see the
    // skeleton. Without it the loading state could be over before it is checked.
    inspection->hold();
    viewModel().refreshAllDrives();
    EXPECT_TRUE(view.loadingSkeleton()->isVisibleTo(&view));
    EXPECT_FALSE(view.dashboard()->isVisibleTo(&view));
    inspection->release();
    runPostedUntil([&] { return !viewModel().isLoadingDrives(); });
    EXPECT_TRUE(view.dashboard()->isVisibleTo(&view));
    EXPECT_FALSE(view.loadingSkeleton()->isVisibleTo(&view));
    EXPECT_FALSE(view.emptyState()->isVisibleTo(&view));
    // A refresh while a drive is shown keeps the dashboard.
    inspection->hold();
    viewModel().refreshAllDrives();
    EXPECT_TRUE(view.dashboard()->isVisibleTo(&view));
    // The held refresh is allowed to finish before the test ends, so none is pending when the view
    // is destroyed.
    inspection->release();
    runPostedUntil([&] { return !viewModel().isLoadingDrives(); });
}

TEST_F(HealthOverviewViewTests, TypingALabelWritesTheDraftAndAPublicationKeepsTheFocusAndCursor) {
    inspection->setDrives({makeDrive("disk4", "USB Stick")});
    refresh();
    const auto view = shownView();
    auto* editor = childOf<DriveLabelEditorCard>(*view);
    ASSERT_NE(editor, nullptr);
    // The group starts closed and a field inside a closed group cannot take the focus, so the
    // header is clicked first.
    editor->header()->click();
    auto* field = editor->labelField();
    field->setFocus();
    QTest::keyClicks(field, "Shelf B");
    EXPECT_EQ(viewModel().draftLabelText(), "Shelf B");
    // Position 3 lies inside the seven characters of "Shelf B". QLineEdit::setText() moves the
    // cursor to the end, so a needless rewrite of the field would show up as position 7.
    field->setCursorPosition(3);
    viewModel().setLanguage(vyra::VyraLanguage::tr);
    // Publishes the draft with the text the field already holds, which is the case in which the
    // field has to be left alone.
    viewModel().setDraftNote("Shelf B", "", "");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(field->text(), "Shelf B");
    // A draft changed elsewhere is shown.
    viewModel().setDraftNote("Rack 2", "", "");
    EXPECT_EQ(field->text(), "Rack 2");
}

TEST_F(HealthOverviewViewTests, SavingANoteRetitlesTheEditorAndOffersClearUntilTheNoteIsGone) {
    inspection->setDrives({makeDrive("disk4", "USB Stick")});
    refresh();
    DriveHealthOverviewView view(viewModel());
    auto* editor = childOf<DriveLabelEditorCard>(view);
    ASSERT_NE(editor, nullptr);
    // The button is looked up anew on each call and is found even when hidden. Null therefore
    // means that there is no such button, while isHidden() tells whether it is offered.
    const auto clearButton = [&] {
        return childOf<vyra::VyraButton>(*editor, [](vyra::VyraButton& button) { return button.text() == "Clear"; });
    };
    ASSERT_NE(clearButton(), nullptr);
    // The group is closed, so the button's own visibility is what tells.
    EXPECT_TRUE(clearButton()->isHidden());
    // Only the port is filled in, and the header takes it as its title. Setting the draft alone is
    // not enough: the title and the Clear button are checked after the save.
    viewModel().setDraftNote("", "Left USB-C Port", "");
    viewModel().saveDraftNoteForSelectedDrive();
    EXPECT_EQ(editor->header()->text(), "Drive Label & Notes: Left USB-C Port");
    EXPECT_FALSE(clearButton()->isHidden());
    // click() works on any enabled button, on screen or not, so the closed group does not need to
    // be opened.
    clearButton()->click();
    EXPECT_TRUE(clearButton()->isHidden());
    EXPECT_EQ(editor->header()->text(),
              "Add Persistent Physical Label, Port Location, or Warranty Note (Linked by Serial)");
}

// The focused Clear button hides with the note: the focus stays in the editor, so the dashboard does not scroll
// to wherever the focus would have gone next.
TEST_F(HealthOverviewViewTests, ClearingTheNoteLeavesTheDashboardWhereItWas) {
    inspection->setDrives({makeDrive("disk4", "USB Stick")});
    refresh();
    const auto view = shownView();
    // Less height than the 640 of shownView() leaves more of the dashboard outside the viewport,
    // so a focus that jumped elsewhere would show as a scroll.
    view->resize(760, 360);
    auto* editor = childOf<DriveLabelEditorCard>(*view);
    ASSERT_NE(editor, nullptr);
    editor->header()->click();
    viewModel().setDraftNote("", "Left USB-C Port", "");
    // The note must be saved before the button is focused, because Clear is hidden while there is
    // no note and a hidden widget cannot hold the focus.
    viewModel().saveDraftNoteForSelectedDrive();
    auto* clear = childOf<vyra::VyraButton>(*editor, [](vyra::VyraButton& button) { return button.text() == "Clear"; });
    ASSERT_NE(clear, nullptr);
    QApplication::processEvents();
    auto* scroll = childOf<QScrollArea>(*view);
    ASSERT_NE(scroll, nullptr);
    // Clear is scrolled into view before the position is recorded, so that reaching the button is
    // not itself what moves the scroll bar.
    scroll->ensureWidgetVisible(clear);
    QApplication::processEvents();
    const int before = scroll->verticalScrollBar()->value();
    clear->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(clear->hasFocus());
    // Space activates the button through the keyboard while it holds the focus, which is the
    // situation in which hiding it makes Qt look for another focus widget.
    QTest::keyClick(clear, Qt::Key_Space);
    // Lets any layout or scrolling that the click has queued take place before the position is
    // compared.
    QApplication::processEvents();
    EXPECT_TRUE(clear->isHidden());
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
    // isAncestorOf() is false for null, so this also fails when the focus has been lost
    // altogether.
    EXPECT_TRUE(editor->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(HealthOverviewViewTests, SearchingAttributesFiltersTheListWhileTheFieldKeepsItsCursor) {
    auto drive = makeDrive("disk4", "Disk");
    // With a single attribute the count in the section title goes from 1 to 0 and back to 1 as the
    // filter changes.
    drive.attributes = {reallocatedSectors("0")};
    inspection->setDrives({drive});
    refresh();
    const auto view = shownView();
    auto* section = childOf<SmartAttributesSection>(*view);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(showsLabel(*section, "S.M.A.R.T. Attributes Inspector (1)"));
    auto* search = section->searchField();
    search->setFocus();
    QTest::keyClicks(search, "zzz");
    EXPECT_EQ(viewModel().attributeSearchQuery(), "zzz");
    // The query reaches the view model with the keystrokes, but the list is checked only once
    // pending events have been processed.
    QApplication::processEvents();
    EXPECT_TRUE(showsLabel(*section, "S.M.A.R.T. Attributes Inspector (0)"));
    EXPECT_TRUE(showsLabel(*section, "No attributes match your current filter."));
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->cursorPosition(), 3);
    search->clear();
    // QLineEdit::clear() emits textChanged but not textEdited. Emptying the query directly as well
    // keeps this step independent of the signal the section listens to.
    viewModel().setAttributeSearchQuery("");
    QApplication::processEvents();
    EXPECT_TRUE(showsLabel(*section, "S.M.A.R.T. Attributes Inspector (1)"));
}

TEST_F(HealthOverviewViewTests, AttributeRowsAreBuiltAgainOnlyWhenWhatTheyShowChanged) {
    auto drive = makeDrive("disk4", "Disk");
    drive.attributes = {reallocatedSectors("0")};
    inspection->setDrives({drive});
    refresh();
    const auto view = shownView();
    // contains() on a string list compares whole entries, so "0" matches the value and not the
    // code "05". Hidden rows are left out.
    const auto rowShowing = [&](const QString& text) {
        return childOf<SmartAttributeRow>(
            *view, [&](SmartAttributeRow& row) { return row.texts().contains(text) && row.isVisibleTo(view.get()); });
    };
    auto* shown = rowShowing("0");
    ASSERT_NE(shown, nullptr);
    refresh();
    // Comparing pointers shows that the widget itself survived the refresh, which equal texts
    // alone would not prove.
    EXPECT_EQ(rowShowing("0"), shown) << "the same attributes keep their rows";
    drive.attributes[0].formattedValue = "8";
    inspection->setDrives({drive});
    refresh();
    QApplication::processEvents();
    EXPECT_NE(rowShowing("8"), nullptr);
    EXPECT_EQ(rowShowing("0"), nullptr);
    // The values stay the same here, but the language changes the name that is shown, so the rows
    // have to follow.
    viewModel().setLanguage(vyra::VyraLanguage::tr);
    QApplication::processEvents();
    EXPECT_NE(rowShowing("Yeniden Atanan Sektörler"), nullptr);
}

// A row lays its own texts out: a narrow column wraps the explanation and the row grows, yet the least height it
// asks for stays that of its texts on single lines, or a list of rows would be given gaps between them.
TEST_F(HealthOverviewViewTests, AnAttributeRowGrowsWhenItsExplanationWrapsAndAsksForNoMoreThanItsLines) {
    auto item = reallocatedSectors("1112");
    // Each of these fields adds a text to the row: the PRE-FAIL mark, the CRITICAL badge and "Val
    // 72 / Thr 5". The list below also fixes their order.
    item.isPreFail = true;
    item.severity = SmartAttributeSeverity::critical;
    item.normalizedValue = 72;
    item.threshold = 5;
    item.explanationEN = "Damaged sectors permanently remapped to reserve spare sectors. Classic early warning of "
                         "surface wear.";
    SmartAttributeRow row(item, vyra::VyraLanguage::en);
    EXPECT_EQ(row.texts(), (QStringList{"05", "Reallocated Sectors", "PRE-FAIL", QString::fromStdString(item.explanationEN), "1112",
                                        "Val 72 / Thr 5", "CRITICAL"}));
    // At its hinted width the row has every text on a single line, so the height for that width
    // equals the hinted height. Half of that width forces the explanation to wrap.
    const int wide = row.sizeHint().width();
    EXPECT_EQ(row.heightForWidth(wide), row.sizeHint().height());
    EXPECT_GT(row.heightForWidth(wide / 2), row.heightForWidth(wide));
    EXPECT_EQ(row.minimumSizeHint().height(), row.sizeHint().height());
    EXPECT_LT(row.minimumSizeHint().width(), wide / 2);

    QWidget list;
    auto* column = new QVBoxLayout(&list);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout makes the list the parent of both rows, which then deletes them.
    column->addWidget(new SmartAttributeRow(item, vyra::VyraLanguage::en));
    column->addWidget(new SmartAttributeRow(item, vyra::VyraLanguage::en));
    // The height covers both rows and the layout's default spacing. If a row asked for a larger
    // minimum, or took a height other than its own for this width, the comparison below would
    // fail.
    list.resize(wide / 2, column->totalHeightForWidth(wide / 2));
    list.show();
    QApplication::processEvents();
    for (auto* shown : list.findChildren<SmartAttributeRow*>()) EXPECT_EQ(shown->height(), row.heightForWidth(wide / 2));
}

// A kernel counter the driver does not keep says so in the row's language and carries no verdict badge.
TEST_F(HealthOverviewViewTests, AnUnreportedCounterRowSaysSoInItsLanguageWithoutABadge) {
    SmartAttributeItem item;
    item.code = "KRN";
    item.nameEN = "Kernel I/O Errors";
    // The item holds the English constant in both rounds, so the Turkish wording has to come from
    // the row.
    item.formattedValue = std::string(drevon::kCountersNotReportedEN);
    for (const auto& [language, shown] : {std::pair{vyra::VyraLanguage::en, "not reported by this driver"},
                                          std::pair{vyra::VyraLanguage::tr, "bu sürücü tarafından bildirilmiyor"}}) {
        const SmartAttributeRow row(item, language);
        EXPECT_TRUE(row.texts().contains(QString::fromUtf8(shown))) << row.texts().join(" | ").toStdString();
        // Whole entries are compared, so this looks for a badge that reads just OK and not for the
        // letters inside another text.
        EXPECT_FALSE(row.texts().contains("OK"));
    }
}

TEST_F(HealthOverviewViewTests, ClosingTheBlockerInspectorClearsItsDriveAndListAndHidesIt) {
    inspection->setDrives({makeDrive("disk4", "USB Stick", {"/Volumes/USB"})});
    refresh();
    DriveHealthOverviewView view(viewModel());
    auto* card = childOf<EjectBlockersCard>(view);
    ASSERT_NE(card, nullptr);
    // The card is part of the view from the start and is merely hidden until a drive is inspected.
    EXPECT_FALSE(card->isVisibleTo(&view));
    viewModel().inspectEjectBlockers(*viewModel().selectedDrive());
    runPostedUntil([&] { return !viewModel().isInspectingBlockers(); });
    ASSERT_EQ(viewModel().ejectBlockerDriveID(), std::optional<std::string>("disk4"));
    ASSERT_TRUE(card->isVisibleTo(&view));
    EXPECT_TRUE(showsLabel(*card, "Zero user applications are holding open files on USB Stick — safe to eject cleanly."));
    auto* close = childOf<vyra::VyraSymbolButton>(*card);
    ASSERT_NE(close, nullptr);
    close->click();
    // No events are processed after the click, so the view model and the card must both have
    // changed by the time click() returns.
    EXPECT_EQ(viewModel().ejectBlockerDriveID(), std::nullopt);
    EXPECT_TRUE(viewModel().ejectBlockerProcesses().empty());
    EXPECT_FALSE(card->isVisibleTo(&view));
}

TEST_F(HealthOverviewViewTests, SurfaceScanInTheHeaderOpensTheSurfaceTab) {
    inspection->setDrives({makeDrive("disk4", "USB Stick")});
    refresh();
    DriveHealthOverviewView view(viewModel());
    auto* button = childOf<vyra::VyraButton>(view, [](vyra::VyraButton& found) { return found.text() == "Surface Scan"; });
    ASSERT_NE(button, nullptr);
    button->click();
    // The view is built alone, without the window around it, so the change of tab is read from the
    // view model.
    EXPECT_EQ(viewModel().activeTab(), DrevonTab::surfaceScan);
}

TEST_F(HealthOverviewViewTests, TheBridgeGuidanceOffersTheInstallCommandOnlyWhileSmartctlIsMissing) {
    auto drive = makeDrive("disk4", "USB Enclosure");
    drive.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    inspection->setDrives({drive});
    refresh();
    DriveHealthOverviewView view(viewModel());
    // The label wraps the command in curly quotes, while the clipboard gets the bare command.
    const auto copyButton = [&] {
        return childOf<vyra::VyraButton>(view, [](vyra::VyraButton& button) {
            return button.text() == "Copy “sudo apt install smartmontools”";
        });
    };
    ASSERT_NE(copyButton(), nullptr);
    copyButton()->click();
    EXPECT_EQ(desktop->copiedTexts, std::vector<std::string>{"sudo apt install smartmontools"});
    // The new path takes effect with the next refresh, which is why one follows before the button
    // is looked for again.
    inspection->smartctl = "/usr/sbin/smartctl";
    refresh();
    // A widget released with deleteLater() stays a child until its DeferredDelete event is
    // delivered, and until then the lookup would still find it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(copyButton(), nullptr);
}

// Every rescue button of the tab (the header's, each alert's, the safety rule's) offers what this desktop has:
// Pelorin where an application takes its links, else GNU ddrescue's commands on the clipboard.
TEST_F(HealthOverviewViewTests, EveryRescueButtonOffersTheToolThisDesktopHas) {
    const testsupport::OnRecordedMac machine;  // where disk4 is a device of its own, so there are commands to copy
    testsupport::TempDir home("drevon-rescue-buttons");
    // Pointing the user's data and configuration folders into the temporary home keeps the
    // handlers registered on the test machine out of the answer. The previous values return when
    // these objects go out of scope.
    const testsupport::ScopedEnv own("XDG_DATA_HOME", (home / "data").string());
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    const testsupport::ScopedEnv configs("XDG_CONFIG_DIRS", (home / "configs").string());
    // The handler is registered under with-pelorin only. The no-handlers folder is never created,
    // so searching it finds nothing.
    testsupport::writeFile(home / "with-pelorin/applications/pelorin.desktop",
                           "[Desktop Entry]\nType=Application\nName=Pelorin\nExec=/bin/true %u\n"
                           "MimeType=x-scheme-handler/pelorin;\n");
    auto drive = makeDrive("disk4", "Failing HDD");
    auto warning = criticalWarning("reallocated-sectors");
    warning.suggestPelorin = true;
    drive.earlyFailureWarnings = {warning};
    inspection->setDrives({drive});
    // Uses the lookup that asks the desktop, so the answer depends on the folders set for each
    // case.
    pelorinHandlerLookup = desktopTakesPelorinLinks;
    DriveFaultIsolationReport isolation;
    isolation.warnAgainstFsckBeforeClone = true;

    const struct {
        const char* dataFolder;
        std::vector<QString> labels;  // of the header's, the alert's and the safety rule's button
    } cases[] = {
        {"no-handlers", {"Rescue with ddrescue", "ddrescue", "ddrescue"}},
        {"with-pelorin", {"Rescue Data", "Pelorin", "Pelorin"}},
    };
    for (const auto& [dataFolder, labels] : cases) {
        SCOPED_TRACE(dataFolder);
        // Has to be set before the view model is built again, because the handler is looked up
        // when the studio starts.
        const testsupport::ScopedEnv folders("XDG_DATA_DIRS", (home / dataFolder).string());
        // The view and card of the previous round are already gone, as they are locals of the loop
        // body, so nothing refers to the old view model.
        destroyViewModel();
        viewModel();
        runPosted();  // the desktop's answer, asked as the studio starts
        refresh();
        DriveHealthOverviewView view(viewModel());
        FaultIsolationCard card(viewModel());
        card.present(isolation, "disk4", vyra::VyraLanguage::en);
        // The whole label must match, so "ddrescue" finds the alert's button and not the header's
        // "Rescue with ddrescue".
        const auto button = [](const QWidget& parent, const QString& label) {
            return childOf<vyra::VyraButton>(parent, [&](vyra::VyraButton& found) { return found.text() == label; });
        };
        auto* header = button(view, labels[0]);
        auto* alert = button(view, labels[1]);
        auto* safety = button(card, labels[2]);
        ASSERT_TRUE(header && alert && safety);
        // With a handler present only the labels are checked; the clipboard commands belong to the
        // other case.
        if (labels[1] == "Pelorin") continue;
        // Where no application takes the links, none of the tab's buttons offers Pelorin.
        EXPECT_EQ(childOf<vyra::VyraButton>(view,
                                            [&](vyra::VyraButton& found) {
                                                return found.isVisibleTo(&view) && found.text().contains("Pelorin");
                                            }),
                  nullptr);
        for (auto* clicked : {header, alert, safety}) {
            // Cleared before each click, so a size of 1 shows that this very button copied exactly
            // one command.
            desktop->copiedTexts.clear();
            clicked->click();
            ASSERT_EQ(desktop->copiedTexts.size(), 1u) << clicked->text().toStdString();
            // The scan writes disk4.map and ddrescue reads that same file, joined by && so that
            // the copy starts only after a successful scan. Both program paths are shell-quoted,
            // and the plain name ddrescue stands in when none was found. The text is compared up
            // to /dev/, which leaves the device name open.
            EXPECT_TRUE(desktop->copiedTexts.front().starts_with(vyra::shellWord(drevonToolPath().string()) +
                                                                 " scan disk4 --mapfile-out disk4.map && " +
                                                                 vyra::shellWord(RescueToolsFound::withPelorinAnswer(false).ddrescue.value_or("ddrescue").string()) +
                                                                 " -d -m disk4.map /dev/"))
                << desktop->copiedTexts.front();
        }
    }
}

}  // namespace
}  // namespace drevon::app::testing
