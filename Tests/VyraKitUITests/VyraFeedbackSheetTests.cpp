/*
 * Builds the real feedback sheet over the fake desktop, presses its buttons and checks what the
 * widgets show. The sheets are shown without appearing on screen, so layout, visibility and scroll
 * ranges are real. Sending goes through the same held jobs as in the state tests: a click starts a
 * job, and the result reaches the widgets when the test releases it. Widgets are found by title,
 * text or type, and tile changes need a settle call before tiles are counted or measured.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include "UISupport/ChildWidgets.hpp"
#include "UISupport/FeedbackSheetFakes.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "UISupport/ScopedLanguagePacks.hpp"
#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Design/VyraFeedbackSheet.hpp"
#include "VyraKit/Design/VyraFeedbackSheetControls.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"

namespace {

using testsupport::FakeFeedbackDesktop;
using testsupport::childrenOf;
using testsupport::pictureOf;
using vyra::VyraFeedbackKind;
using vyra::VyraFeedbackSheet;
using vyra::VyraLanguage;

// Searches all levels and includes hidden buttons, so a button on the card not shown at present is
// found too. Gives null if no title matches. A button whose title changes while sending has to be
// kept as a pointer.
QAbstractButton* buttonTitled(const QWidget& root, const QString& title) {
    for (auto* button : root.findChildren<QAbstractButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

// Replaced tiles are deleted once the press that replaced them is over.
void settle() {
    QApplication::processEvents();
    // Deferred deletions normally wait for a running event loop to get control back, and the tests
    // have none, so they are carried out here by hand. Without this, removed tiles would still be
    // found as children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Visibility is taken relative to the root, so a label on a hidden card does not count even though
// it still exists with its text.
bool showsText(const QWidget& root, const QString& text) {
    for (auto* label : root.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&root)) return true;
    }
    return false;
}

class FeedbackSheetView : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qtApplication();
        VyraLanguage::setCurrent(VyraLanguage::en);
    }

    std::unique_ptr<VyraFeedbackSheet> makeSheet(std::function<void()> onClose = {},
                                                 VyraLanguage language = VyraLanguage::en) {
        auto sheet = std::make_unique<VyraFeedbackSheet>("Drevon", vyra::VyraAppVersion{"1.4.2", "120"},
                                                         vyra::VyraProductPalette::deepCyan, language,
                                                         "https://feedback.example.test", std::move(onClose),
                                                         desktop.services());
        // Has to be set before show. The sheet then counts as visible and is laid out, but no
        // window appears.
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        sheet->show();
        return sheet;
    }

    // Sends what the sheet holds and lets the fake answer with `receipt`.
    void sendAndReceive(VyraFeedbackSheet& sheet, vyra::VyraFeedbackReceipt receipt) {
        // The receipt is copied into the answer, because the answer is called later, at the
        // release. The button is looked up by its English title, so this helper suits English
        // sheets only.
        desktop.answer = [receipt](const vyra::VyraFeedbackSubmission&) { return receipt; };
        buttonTitled(sheet, "Send Feedback")->click();
        desktop.releaseSubmissions();
    }

    FakeFeedbackDesktop desktop;
};

TEST_F(FeedbackSheetView, TheReceiptCardTakesTheFormsPlaceUntilAnotherNoteIsStarted) {
    const auto sheet = makeSheet();
    // The send button stands for the whole form: it is visible just while the form is.
    auto* form = buttonTitled(*sheet, "Send Feedback");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(buttonTitled(*sheet, "Send Another Note")->isVisible());

    sendAndReceive(*sheet, {"FB-2026-7", 3, "We read <b>every</b> note."});
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(buttonTitled(*sheet, "Send Another Note")->isVisible());
    EXPECT_TRUE(showsText(*sheet, "Reference: FB-2026-7"));
    EXPECT_TRUE(showsText(*sheet, "\U0001F4F7 3"));
    // The server's message is outside text: shown as it is.
    for (auto* label : sheet->findChildren<QLabel*>()) {
        if (label->text() == "We read <b>every</b> note.") {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }

    buttonTitled(*sheet, "Send Another Note")->click();
    EXPECT_TRUE(form->isVisible());
    // A second round with no attachments shows that the card is filled anew, and that a count of
    // zero leaves out the camera line.
    sendAndReceive(*sheet, {"FB-2026-8", 0, "Thanks"});
    EXPECT_TRUE(showsText(*sheet, "Reference: FB-2026-8"));
    EXPECT_FALSE(showsText(*sheet, "\U0001F4F7 0"));
}

TEST_F(FeedbackSheetView, TheCloseActionBringsCloseButtonDoneAndEscape) {
    const auto without = makeSheet();
    EXPECT_TRUE(childrenOf<vyra::VyraSymbolButton>(*without).empty());
    EXPECT_EQ(buttonTitled(*without, "Done"), nullptr);
    // Qt handles window shortcuts only in the active window, so each sheet is made active before
    // its key press.
    QApplication::setActiveWindow(without.get());
    // There is no close action to call here, so the press only has to pass without harm.
    QTest::keyClick(without.get(), Qt::Key_Escape);

    int closed = 0;
    // The action merely counts and leaves the sheet open, so the three ways to close can be tried
    // one after another: Escape makes 1, the symbol button 2 and Done 3.
    const auto with = makeSheet([&] { ++closed; });
    QApplication::setActiveWindow(with.get());
    QTest::keyClick(with.get(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    const auto symbols = childrenOf<vyra::VyraSymbolButton>(*with);
    ASSERT_EQ(symbols.size(), 1U);
    symbols[0]->click();
    EXPECT_EQ(closed, 2);
    // Done belongs to the receipt card, so a note has to be sent first.
    sendAndReceive(*with, {"FB-1", 0, "Thanks"});
    buttonTitled(*with, "Done")->click();
    EXPECT_EQ(closed, 3);
}

TEST_F(FeedbackSheetView, ArabicPersianAndHebrewWithTheirOwnTextsAreLaidOutRightToLeft) {
    // Kept in a named variable so that it lasts for all sheets built in the loop.
    const testsupport::ScopedLanguagePacks packs({"ar", "fa", "he"});
    // English and Turkish are in the list as the left-to-right counterpart.
    for (const VyraLanguage language : {VyraLanguage::ar, VyraLanguage::fa, VyraLanguage::he, VyraLanguage::en,
                                        VyraLanguage::tr}) {
        const auto sheet = makeSheet({}, language);
        const auto expected = language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight;
        EXPECT_EQ(sheet->layoutDirection(), expected) << language.rawValue();
        const auto kinds = childrenOf<vyra::VyraFeedbackKindButton>(*sheet);
        ASSERT_EQ(kinds.size(), 4U);
        EXPECT_EQ(kinds[0]->layoutDirection(), expected);
        // The first kind leads its row: on the right in a right-to-left layout.
        EXPECT_EQ(kinds[0]->x() > kinds[1]->x(), language.isRTL()) << language.rawValue();
        // Typed texts and placeholders start at the leading edge too, whatever their own direction.
        const auto leading = language.isRTL() ? Qt::AlignRight : Qt::AlignLeft;
        for (auto* field : sheet->findChildren<QLineEdit*>()) {
            // AlignAbsolute belongs to the expected value: without it Qt swaps left and right in a
            // right-to-left layout, and AlignRight would end up on the left.
            EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, leading | Qt::AlignAbsolute)
                << field->placeholderText().toStdString();
        }
        const auto* details = sheet->findChild<QPlainTextEdit*>();
        // A plain text edit has no alignment of its own, so it is read from the document's default
        // text option.
        EXPECT_EQ(details->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
                  leading | Qt::AlignAbsolute);
    }
}

TEST_F(FeedbackSheetView, FourKindsInTwoRowsWithExactlyOneSelected) {
    const auto sheet = makeSheet();
    const auto kinds = childrenOf<vyra::VyraFeedbackKindButton>(*sheet);
    ASSERT_EQ(kinds.size(), 4U);
    const VyraFeedbackKind order[] = {VyraFeedbackKind::bug, VyraFeedbackKind::feature, VyraFeedbackKind::newApp,
                                      VyraFeedbackKind::general};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(kinds[i]->kind(), order[i]);
    // Equal y means the same row, so these three lines pin a grid of two by two in reading order.
    EXPECT_EQ(kinds[0]->y(), kinds[1]->y());
    EXPECT_EQ(kinds[2]->y(), kinds[3]->y());
    EXPECT_GT(kinds[2]->y(), kinds[0]->y());
    EXPECT_EQ(kinds[0]->width(), kinds[1]->width());
    // Returns all selected kinds instead of the first one, so comparing with a list of one also
    // proves that no second button is on.
    const auto selected = [&] {
        std::vector<VyraFeedbackKind> on;
        for (auto* button : kinds) {
            if (button->isSelected()) on.push_back(button->kind());
        }
        return on;
    };
    EXPECT_EQ(selected(), std::vector{VyraFeedbackKind::feature});
    kinds[0]->click();
    EXPECT_EQ(selected(), std::vector{VyraFeedbackKind::bug});

    // The browser page is for the kind chosen now; the note itself is untouched.
    testsupport::DesktopOpenerStandIn browser;
    buttonTitled(*sheet, "Open in Browser")->click();
    const auto opened = browser.opened(1);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_TRUE(opened[0].toString().contains("type=bug")) << opened[0].toString().toStdString();
    EXPECT_EQ(sheet->state().kind(), VyraFeedbackKind::bug);
}

TEST_F(FeedbackSheetView, WhileSendingOnlyTheSendButtonIsDisabled) {
    desktop.answer = [](const vyra::VyraFeedbackSubmission&) { return vyra::VyraFeedbackReceipt{"FB-1", 0, "Ok"}; };
    const auto sheet = makeSheet({}, VyraLanguage::tr);
    // The pointer is kept because the title changes during sending and a search by the old title
    // would then fail.
    auto* send = buttonTitled(*sheet, "Geri Bildirimi Gönder");
    ASSERT_NE(send, nullptr);
    send->click();
    EXPECT_EQ(send->text(), "Gönderiliyor…");
    EXPECT_FALSE(send->isEnabled());
    EXPECT_TRUE(dynamic_cast<vyra::VyraProminentButton*>(send)->isBusy());
    // Qt ignores click on a disabled button, so the number of held jobs stays at one.
    send->click();
    EXPECT_EQ(desktop.heldJobs.size(), 1U);
    for (const char* other : {"Panodan Yapıştır", "Görsel Seç…", "Tarayıcıda Aç"}) {
        EXPECT_TRUE(buttonTitled(*sheet, other)->isEnabled()) << other;
    }
    for (auto* kind : childrenOf<vyra::VyraFeedbackKindButton>(*sheet)) EXPECT_TRUE(kind->isEnabled());

    // Releasing runs the held job to its end, and the button is expected to be usable again
    // straight away.
    desktop.releaseSubmissions();
    EXPECT_TRUE(send->isEnabled());
    EXPECT_FALSE(dynamic_cast<vyra::VyraProminentButton*>(send)->isBusy());
}

TEST_F(FeedbackSheetView, AFailureShowsInTheInterfaceLanguageAndKeepsTheTurkishFormAsTyped) {
    desktop.answer = [](const vyra::VyraFeedbackSubmission&) -> vyra::VyraFeedbackReceipt {
        throw vyra::VyraFeedbackError(vyra::VyraFeedbackError::InvalidEmail{});
    };
    // The sheet is Turkish and the interface English, so the labels are expected in one language
    // and the banner in the other.
    const auto sheet = makeSheet({}, VyraLanguage::tr);
    QLineEdit* subject = nullptr;
    for (auto* field : sheet->findChildren<QLineEdit*>()) {
        // Line edits carry no title, so the placeholder tells them apart.
        if (field->placeholderText() == "Konuyu tek cümlede özetleyin…") subject = field;
    }
    ASSERT_NE(subject, nullptr);
    // The outer spaces show that the sheet passes the text on untouched, both to the state and to
    // the submission.
    QTest::keyClicks(subject, " Tarama durdu ");
    EXPECT_EQ(sheet->state().subject(), " Tarama durdu ");

    auto* send = buttonTitled(*sheet, "Geri Bildirimi Gönder");
    send->click();
    desktop.releaseSubmissions();
    EXPECT_TRUE(showsText(*sheet, "Please enter a valid email address."));
    EXPECT_TRUE(showsText(*sheet, "E-posta Adresiniz *"));
    EXPECT_EQ(send->text(), "Geri Bildirimi Gönder");
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(subject->text(), " Tarama durdu ");
    ASSERT_EQ(desktop.sent.size(), 1U);
    EXPECT_EQ(desktop.sent[0].subject, " Tarama durdu ");
}

TEST_F(FeedbackSheetView, NeverSmallerThan560By540AndManyTilesScrollSideways) {
    const auto sheet = makeSheet();
    EXPECT_EQ(sheet->minimumSize(), QSize(560, 540));
    // At the smallest allowed size five tiles no longer fit side by side, which is what makes the
    // strip scroll.
    sheet->resize(560, 540);
    for (int i = 0; i < 5; ++i) desktop.clipboard.push_back(pictureOf(10));
    for (int i = 0; i < 5; ++i) sheet->state().pasteFromClipboard();
    settle();
    const auto tiles = childrenOf<vyra::VyraFeedbackScreenshotTile>(*sheet);
    ASSERT_EQ(tiles.size(), 5U);
    QScrollArea* strip = nullptr;
    for (auto* area : sheet->findChildren<QScrollArea*>()) {
        // The page area around the strip may hold the tile as well. The last match is kept, and
        // the page comes first in the list, so the inner strip is what remains.
        if (area->isAncestorOf(tiles[0])) strip = area;
    }
    ASSERT_NE(strip, nullptr);
    // A maximum above zero means the content is wider than the view. The range exists even though
    // the bar itself is never drawn.
    EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(strip->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The whole form is taller than the sheet: it scrolls vertically.
    auto* page = sheet->findChildren<QScrollArea*>().constFirst();
    EXPECT_NE(page, strip);
    // Same reasoning for the page, this time from top to bottom.
    EXPECT_GT(page->verticalScrollBar()->maximum(), 0);
}

TEST_F(FeedbackSheetView, ATileWithoutAPictureKeepsItsSizeAndRemoveButton) {
    const auto sheet = makeSheet();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer has to be open for writing before the image is saved; the encoded bytes then land
    // in png.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    desktop.clipboard.push_back(
        vyra::VyraFeedbackScreenshot{host::Uuid::random(), "real.png", "image/png", {png.begin(), png.end()}});
    // These 2048 bytes cannot be decoded as a picture, whatever the name says, so the tile falls
    // back to text: 2048 / 1024 gives "2.0 KB".
    desktop.clipboard.push_back(pictureOf(2048, "noise.png"));
    sheet->state().pasteFromClipboard();
    sheet->state().pasteFromClipboard();
    settle();
    auto tiles = childrenOf<vyra::VyraFeedbackScreenshotTile>(*sheet);
    ASSERT_EQ(tiles.size(), 2U);
    EXPECT_TRUE(tiles[0]->showsPreview());
    EXPECT_FALSE(tiles[1]->showsPreview());
    EXPECT_EQ(tiles[1]->size(), tiles[0]->size()) << "a tile without a picture keeps the tile's size";
    EXPECT_TRUE(showsText(*tiles[1], "2.0 KB"));
    // The whole sheet is searched, so the file name must not be shown anywhere on it.
    EXPECT_FALSE(showsText(*sheet, "noise.png"));

    // After this click the old tile pointers must not be used again, as the tiles may be replaced.
    // The list is fetched anew below.
    tiles[0]->removeButton()->click();
    ASSERT_EQ(sheet->state().screenshots().size(), 1U);
    EXPECT_EQ(sheet->state().screenshots()[0].filename, "noise.png");
    // The removed tile is still waiting for deletion and would be counted without this.
    settle();
    EXPECT_EQ(childrenOf<vyra::VyraFeedbackScreenshotTile>(*sheet).size(), 1U);
}

TEST_F(FeedbackSheetView, ClosingTheSheetDoesNotCancelASubmission) {
    desktop.answer = [](const vyra::VyraFeedbackSubmission&) { return vyra::VyraFeedbackReceipt{"FB-1", 0, "Ok"}; };
    auto sheet = makeSheet();
    buttonTitled(*sheet, "Send Feedback")->click();
    // A weak reference, so the test can watch the state without keeping it alive itself.
    std::weak_ptr<vyra::VyraFeedbackSheetState> state = sheet->state().shared_from_this();
    // Destroys the sheet while its job is still held. The job's own reference must keep the state
    // until the answer is in, and the release below must then let it go.
    sheet.reset();
    EXPECT_FALSE(state.expired());
    desktop.releaseSubmissions();
    EXPECT_EQ(desktop.sent.size(), 1U);
    EXPECT_TRUE(state.expired());
}

}  // namespace
