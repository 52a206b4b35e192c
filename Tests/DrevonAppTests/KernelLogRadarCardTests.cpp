/*
 * Checks how the searches for kernel storage errors and for panic reports are shown. The first
 * tests call the presentation functions with hand-filled values and need no widget; the others
 * build a card on the fixture's view model. There a test sets the findings of the forensics fake,
 * starts a search through the view model, runs posted work until the state says it is over, and
 * reads the card's child widgets. These are looked up afresh after a search, because their number
 * follows the findings.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include <QLabel>

#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/KernelLogRadarCard.hpp"
#include "DrevonApp/Views/KernelLogRadarPresentation.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Design/VyraTintedCapsule.hpp"

namespace drevon::app::testing {
namespace {

using testsupport::childrenOf;

namespace presentation = KernelLogRadarPresentation;
using vyra::VyraLanguage;

// The two searches are not symmetrical: the kernel search looks for panic reports as well, so it
// locks the panic button too, while a panic search leaves the window and the kernel search free.
TEST(KernelLogRadarPresentationTests, AKernelSearchBlocksEveryControlAndAPanicSearchOnlyItsOwnButton) {
    struct Case {
        bool kernel;
        bool panics;
        presentation::Controls expected;
    };
    for (const auto& [kernel, panics, expected] : std::vector<Case>{
             {false, false, {.windowPickerEnabled = true, .panicButtonEnabled = true, .kernelButtonEnabled = true}},
             {true, false, {.windowPickerEnabled = false, .panicButtonEnabled = false, .kernelButtonEnabled = false}},
             {false, true, {.windowPickerEnabled = true, .panicButtonEnabled = false, .kernelButtonEnabled = true}},
             {true, true, {.windowPickerEnabled = false, .panicButtonEnabled = false, .kernelButtonEnabled = false}},
         }) {
        StorageForensicsState state;
        state.isScanningKernelLogs = kernel;
        state.isScanningPanics = panics;
        // A failure prints both flags as digits, for example 10 for a kernel search alone.
        EXPECT_EQ(presentation::controls(state), expected) << kernel << panics;
    }
}

// With both flags set the kernel title wins, since it already mentions the panic reports.
TEST(KernelLogRadarPresentationTests, TheStatusTitleNamesTheKernelSearchWheneverOneRuns) {
    StorageForensicsState state;
    // The chosen window appears in the kernel title alone; the panic title always says 30 days,
    // whatever this is.
    state.kernelLogHours = 24;
    EXPECT_EQ(presentation::statusTitle(state, VyraLanguage::en), std::nullopt);
    state.isScanningPanics = true;
    EXPECT_EQ(presentation::statusTitle(state, VyraLanguage::en),
              "Scanning pstore and kdump Records for Storage Kernel Panics (Last 30d)…");
    state.isScanningKernelLogs = true;
    EXPECT_EQ(presentation::statusTitle(state, VyraLanguage::en),
              "Scanning Kernel Storage Logs (Last 24h) & 30d Panic Reports…");
    EXPECT_EQ(presentation::statusTitle(state, VyraLanguage::tr),
              "Çekirdek Disk Günlüğü (Son 24 Saat) ve 30g Panic Raporları Taranıyor…");
    // German gets the English wording, and the heading takes its hours as an argument, not from
    // the state.
    EXPECT_EQ(presentation::title(1, VyraLanguage::de), "Kernel Storage Error Log Radar (Last 1h)");
}

TEST(KernelLogRadarPresentationTests, OnlyTheFirstFindingsAreListedInTheirOrder) {
    std::vector<KernelDiskLogEvent> events(25);
    // Numbering the messages makes the order visible: the first 20 of 25 must run from 0 to 19.
    for (std::size_t index = 0; index < events.size(); ++index) events[index].message = std::to_string(index);
    const auto shown = presentation::shownEvents(events);
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown.front().message, "0");
    EXPECT_EQ(shown.back().message, "19");
    // Panic reports have a lower limit than events: 12 are cut to 10, while 3 are passed on whole.
    EXPECT_EQ(presentation::shownPanics(std::vector<StoragePanicEvent>(12)).size(), 10u);
    EXPECT_EQ(presentation::shownPanics(std::vector<StoragePanicEvent>(3)).size(), 3u);

    // An event that names no disk still gets a badge, with the word kernel in place of the ID.
    KernelDiskLogEvent unnamed;
    EXPECT_EQ(presentation::diskBadge(unnamed), "kernel");
    unnamed.diskID = "disk4";
    EXPECT_EQ(presentation::diskBadge(unnamed), "disk4");
}

class KernelLogRadarCardTests : public StudioFixture {
protected:
    KernelLogRadarCardTests() { testsupport::qtApplication(); }

    // Gives the texts of all tinted capsules now in the card. Call it again after a search, as the
    // result is a copy and does not follow the card.
    static std::vector<QString> capsuleTexts(const QWidget& card) {
        std::vector<QString> texts;
        for (auto* capsule : childrenOf<vyra::VyraTintedCapsule>(card)) texts.push_back(capsule->text());
        return texts;
    }
};

TEST_F(KernelLogRadarCardTests, BeforeAnySearchOnlyTheHeaderShowsAndASearchListsTwentyEventsAndTenReports) {
    KernelLogRadarCard card(viewModel());
    EXPECT_TRUE(capsuleTexts(card).empty());
    EXPECT_TRUE(childrenOf<vyra::VyraSymbolButton>(card).empty());
    EXPECT_TRUE(childrenOf<ActiveOperationStatusBox>(card).empty());

    // 25 events and 12 panic reports, both above what the card lists.
    forensics->setFindings(25, 12);
    viewModel().scanKernelDiskLogs();
    runPostedUntil([&] { return !viewModel().storageForensics().isScanningKernelLogs; });
    // The state keeps all 25 events; the cut to 20 is made for display.
    ASSERT_EQ(viewModel().storageForensics().kernelLogEvents.size(), 25u);
    const auto badges = capsuleTexts(card);
    // The fake's events carry no disk ID, so counting the kernel badges counts the listed events
    // and leaves other capsules out.
    EXPECT_EQ(std::count(badges.begin(), badges.end(), "kernel"), 20);
    // There is one reveal button for each listed report, which shows that the kernel search
    // brought in panic reports too and that 12 were cut to 10.
    EXPECT_EQ(childrenOf<vyra::VyraSymbolButton>(card).size(), 10u);
}

// Above the events: every failed request the log held beside the newest kept, with the figure the command line
// and the audit give, and how many of them the card lists.
TEST_F(KernelLogRadarCardTests, TheEventsAreCountedAsTheNewestKeptOfAllTheLogHeld) {
    struct Case {
        std::size_t found;
        VyraLanguage language;
        QString expected;
    };
    // One card serves all cases, so a line left over from the case before would be noticed as
    // well.
    KernelLogRadarCard card(viewModel());
    // Of 308 found, 40 are kept and 20 listed, and the line gives all three figures. With 12 found
    // nothing is dropped at either step, so both the "of" and the "shown" part fall away.
    for (const auto& [found, language, expected] : std::vector<Case>{
             {308, VyraLanguage::en, "40 of 308 kernel I/O error event(s), newest first; the first 20 shown"},
             {308, VyraLanguage::tr, "308 içinden 40 çekirdek G/Ç hatası, en yenisi önce; ilk 20 tanesi gösteriliyor"},
             {12, VyraLanguage::en, "12 kernel I/O error event(s), newest first"},
         }) {
        forensics->setFindings(found, 0);
        viewModel().setLanguage(language);
        viewModel().scanKernelDiskLogs();
        runPostedUntil([&] { return !viewModel().storageForensics().isScanningKernelLogs; });
        std::vector<QString> texts;
        for (auto* label : childrenOf<QLabel>(card)) texts.push_back(label->text());
        // Exactly one label may match: none means a wrong text, two mean that an old line was not
        // removed.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), expected), 1) << expected.toStdString();
    }
}

TEST_F(KernelLogRadarCardTests, TheWindowPickerStandsBeforeTheTwoSearchesInOneRow) {
    KernelLogRadarCard card(viewModel());
    // heightForWidth gives -1 when the height does not depend on the width; a fixed 200 is used
    // then.
    card.resize(900, card.heightForWidth(900) > 0 ? card.heightForWidth(900) : 200);
    card.show();
    // Positions mean something only after the layout has run, which the show and the pending
    // events bring about.
    QApplication::processEvents();
    // Maps a control into the card's coordinates, so that controls with different parents can be
    // compared.
    const auto place = [&card](const QWidget* widget) { return QRect(widget->mapTo(&card, QPoint()), widget->size()); };
    const auto picker = place(card.windowPicker());
    const auto panic = place(card.panicButton());
    const auto kernel = place(card.kernelButton());
    EXPECT_LT(picker.right(), panic.left());
    EXPECT_LT(panic.right(), kernel.left());
    // The picker and the buttons may differ in height by a little, so their centres may lie up to
    // 3 pixels apart.
    EXPECT_NEAR(picker.center().y(), panic.center().y(), 3);
    EXPECT_NEAR(kernel.center().y(), panic.center().y(), 3);
}

// A log that could not be read shows who may read it, never the clean line.
TEST_F(KernelLogRadarCardTests, AnUnreadLogIsSaidToBeSoNotClean) {
    KernelLogRadarCard card(viewModel());
    const auto shownTexts = [&] {
        std::vector<QString> texts;
        for (auto* label : childrenOf<QLabel>(card)) texts.push_back(label->text());
        return texts;
    };
    const auto language = viewModel().language();
    const auto notRead = QString::fromStdString(KernelLogRadarPresentation::kernelNotReadText(language));
    const auto clean = QString::fromStdString(KernelLogRadarPresentation::kernelCleanText(language));
    // The unread log comes first and the readable one second on the same card, so the warning also
    // has to disappear again. In either round exactly one of the two lines is shown.
    for (const bool readable : {false, true}) {
        forensics->setKernelLogReadable(readable);
        viewModel().scanKernelDiskLogs();
        runPostedUntil([&] { return !viewModel().storageForensics().isScanningKernelLogs; });
        const auto texts = shownTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), notRead), readable ? 0 : 1);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), clean), readable ? 1 : 0);
    }
}

TEST_F(KernelLogRadarCardTests, ARevealButtonHandsItsOwnReportToTheDesktop) {
    KernelLogRadarCard card(viewModel());
    // No events and a single report, so the card has one reveal button and there is no doubt which
    // report it belongs to.
    forensics->setFindings(0, 1);
    viewModel().scanStoragePanics(30);
    runPostedUntil([&] { return viewModel().storageForensics().hasScannedPanics; });
    auto reveals = childrenOf<vyra::VyraSymbolButton>(card);
    ASSERT_EQ(reveals.size(), 1u);
    reveals.front()->click();
    ASSERT_EQ(desktop->revealedFiles.size(), 1u);
    // The desktop fake records the path it is handed, so nothing is opened.
    EXPECT_EQ(desktop->revealedFiles.front(), "/Library/Logs/DiagnosticReports/panic-1.panic");
}

TEST_F(KernelLogRadarCardTests, APanicSearchLeavesTheKernelButtonUsable) {
    KernelLogRadarCard card(viewModel());
    // No posted work is run after this, so the search still counts as running while the buttons
    // are read.
    viewModel().scanStoragePanics(30);
    std::vector<bool> enabled;
    for (auto* button : childrenOf<vyra::VyraButton>(card)) enabled.push_back(button->isEnabled());
    // The order is that of the card's children: the panic button, then the kernel button.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    // Lets the search deliver its result while the card and the view model still exist.
    runPostedUntil([&] { return !viewModel().storageForensics().isScanningPanics; });
}

}  // namespace
}  // namespace drevon::app::testing
