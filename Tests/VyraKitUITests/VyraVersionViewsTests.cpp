/*
 * Checks the version badge, the sheet it opens, the release rows and the embedded version and logs
 * view, as real widgets. The badge tests follow a click to the sheet and the state of the view
 * inside it. The view tests give a logger in a temporary folder, a release loader and a copy
 * callback, then look through the child widgets for texts and sizes. Tests that measure show the
 * widget and let events run first, because the geometry is not final before that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <typeinfo>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Support/TempDir.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraFeedbackButton.hpp"
#include "VyraKit/Design/VyraGlassCard.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraVersionAndLogsView.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Design/VyraVersionBadge.hpp"
#include "VyraKit/Design/VyraVersionBadgeButton.hpp"

namespace {

using vyra::VyraLanguage;

const vyra::VyraAppVersion kVersion{"1.4.2", "100"};

// The cast to int lets the result be compared with plain numbers without a signedness warning.
template <class Widget>
int countOf(const QWidget& root) {
    return static_cast<int>(testsupport::childrenOf<Widget>(root).size());
}

TEST(VyraVersionBadge, ShowsTheBuildOnlyWhenAskedButTheTooltipAlways) {
    testsupport::qtApplication();
    EXPECT_EQ(vyra::VyraVersionBadge(kVersion, false).text(), "v1.4.2");
    EXPECT_EQ(vyra::VyraVersionBadge(kVersion, true).text(), "v1.4.2 (100)");
    // The tooltip function takes no flag for the build, so the number is in the text even where
    // the badge hides it.
    EXPECT_EQ(vyra::VyraVersionBadgeButton::tooltipText(kVersion, VyraLanguage::en),
              "Version v1.4.2 (100) — Click to view Release History & Logs");
    EXPECT_EQ(vyra::VyraVersionBadgeButton::tooltipText(kVersion, VyraLanguage::tr),
              "Sürüm v1.4.2 (100) — Sürüm Geçmişi ve Logları görmek için tıklayın");
}

TEST(VyraVersionBadgeButton, SharesTheNamedLoggerAndCarriesTheFeedbackButtonOnlyWhenAsked) {
    testsupport::qtApplication();
    // A null logger makes the button take the shared one for its application name. The last
    // argument asks for the feedback button.
    vyra::VyraVersionBadgeButton first("Drevon", kVersion, nullptr, vyra::VyraProductPalette::deepCyan,
                                       VyraLanguage::en, false, false);
    vyra::VyraVersionBadgeButton second("Drevon", kVersion, nullptr, vyra::VyraProductPalette::deepCyan,
                                        VyraLanguage::en, false, true);
    EXPECT_EQ(first.logger(), second.logger());
    EXPECT_EQ(first.logger(), vyra::VyraAppLogger::shared("Drevon"));
    EXPECT_EQ(countOf<vyra::VyraFeedbackButton>(first), 0);
    EXPECT_EQ(countOf<vyra::VyraFeedbackButton>(second), 1);
}

TEST(VyraVersionBadgeButton, EachPresentationIsAFreshSheetOfAtLeast720By560) {
    testsupport::qtApplication();
    testsupport::TempDir folder("vyra-badge");
    // A logger of its own keeps this test's entries in the temporary folder instead of the shared
    // log.
    auto logger = std::make_shared<vyra::VyraAppLogger>("Drevon", folder / "logs", 1 << 20, 5,
                                                        [] { return kVersion; });
    QWidget window;
    vyra::VyraVersionBadgeButton badge("Drevon", kVersion, logger, vyra::VyraProductPalette::deepCyan,
                                       VyraLanguage::tr, false, true, &window);
    window.show();
    badge.badgeButton()->click();
    QDialog* sheet = badge.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_GE(sheet->minimumWidth(), 720);
    EXPECT_GE(sheet->minimumHeight(), 560);
    auto* view = sheet->findChild<vyra::VyraVersionAndLogsView*>();
    ASSERT_NE(view, nullptr);
    // Marks the first sheet's state. If the next presentation used the same view again, its toast
    // would still be set.
    view->state().copy();
    EXPECT_TRUE(view->state().copiedToast());

    sheet->close();
    // Events run once after the close, before the badge is expected to have let go of the sheet.
    QApplication::processEvents();
    EXPECT_EQ(badge.sheet(), nullptr);
    badge.badgeButton()->click();
    ASSERT_NE(badge.sheet(), nullptr);
    EXPECT_FALSE(badge.sheet()->findChild<vyra::VyraVersionAndLogsView*>()->state().copiedToast());

    // At the sheet's smallest, the log card's title is whole, and its level filter and buttons stand in one row
    // below it.
    QApplication::processEvents();
    // Widgets with different parents have different coordinates, so each centre is mapped to the
    // sheet before it is compared.
    const auto centreOf = [&](const QWidget* widget) { return widget->mapTo(badge.sheet(), widget->rect().center()).y(); };
    const auto* logTitle = testsupport::childOf<vyra::VyraSymbolLabel>(
        *badge.sheet(), [](vyra::VyraSymbolLabel& label) { return label.text() == "Uygulama Çalışma Logları"; });
    ASSERT_NE(logTitle, nullptr);
    // A label at least as wide as its size hint has room for its whole text.
    EXPECT_GE(logTitle->width(), logTitle->sizeHint().width());
    // The first control found sets the height of the row; the others must have their centres
    // within 4 pixels of it.
    std::optional<int> controlsCentre;
    for (const char* control : {"Tümü", "ERROR", "Kopyala", "Temizle"}) {
        const auto* button = testsupport::childOf<vyra::VyraButton>(
            *badge.sheet(), [control](vyra::VyraButton& candidate) { return candidate.text() == control; });
        ASSERT_NE(button, nullptr) << control;
        if (!controlsCentre) controlsCentre = centreOf(button);
        EXPECT_NEAR(centreOf(button), *controlsCentre, 4) << control;
        // The top of each control must be at or below the bottom edge of the title, both in the
        // sheet's coordinates.
        EXPECT_GE(button->mapTo(badge.sheet(), QPoint()).y(), logTitle->mapTo(badge.sheet(), QPoint(0, logTitle->height())).y())
            << control;
    }

    // A click outside the sheet activates the window under it; Escape still closes the sheet.
    QApplication::processEvents();
    window.activateWindow();
    QApplication::processEvents();
    // The key needs a window to go to, so the test stops here if none is active.
    ASSERT_NE(QApplication::activeWindow(), nullptr);
    // The key is sent to whichever window is active after the step above, not to the sheet by
    // name.
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(badge.sheet(), nullptr);
}

// A release row names its kind of increment and its changelog section in words, in the view's language; a kind or
// section that is not a known one stays as the release tooling wrote it.
TEST(VyraReleaseRow, NamesTheIncrementAndSectionInWords) {
    testsupport::qtApplication();
    // Builds one row and joins the texts of all its labels with "|", so a check can look for a
    // phrase without knowing which label holds it.
    const auto shown = [](const std::string& bumpKind, vyra::VyraLanguage language, std::string section = "Added") {
        vyra::VyraReleaseLogRecord record;
        record.toVersion = "1.0.0";
        record.toBuild = 100;
        record.bumpKind = bumpKind;
        record.section = std::move(section);
        // The row has no parent to delete it, so the pointer owns it here; the texts are copied
        // out before it goes.
        std::unique_ptr<QWidget> row(vyra::vyraReleaseRow(record, vyra::VyraProductPalette::deepCobalt, language));
        QStringList texts;
        for (const auto* label : row->findChildren<QLabel*>()) texts << label->text();
        return texts.join("|").toStdString();
    };
    EXPECT_NE(shown("major", vyra::VyraLanguage::en).find("Build 100 · Major release · Added"), std::string::npos)
        << shown("major", vyra::VyraLanguage::en);
    EXPECT_NE(shown("patch", vyra::VyraLanguage::tr).find("Derleme 100 · Yama · Eklendi"), std::string::npos)
        << shown("patch", vyra::VyraLanguage::tr);
    EXPECT_NE(shown("minor", vyra::VyraLanguage::tr, "Changed").find("Küçük sürüm · Değiştirildi"), std::string::npos)
        << shown("minor", vyra::VyraLanguage::tr, "Changed");
    // Just the unknown section stays as written; the known kind beside it is still translated. The
    // next check does the reverse, with an unknown kind and a known section.
    EXPECT_NE(shown("minor", vyra::VyraLanguage::tr, "Tooling").find("Küçük sürüm · Tooling"), std::string::npos)
        << shown("minor", vyra::VyraLanguage::tr, "Tooling");
    EXPECT_NE(shown("hotfix", vyra::VyraLanguage::en).find("Build 100 · hotfix · Added"), std::string::npos)
        << shown("hotfix", vyra::VyraLanguage::en);
}

TEST(VyraVersionAndLogsView, EmbeddedWithoutGroundOrHeaderAndTheCopyLabelFollowsTheState) {
    testsupport::qtApplication();
    testsupport::TempDir folder("vyra-view");
    auto logger = std::make_shared<vyra::VyraAppLogger>("Drevon", folder / "logs", 1 << 20, 5,
                                                        [] { return kVersion; });
    // The message holds tags on purpose, to see whether they reach the label and the clipboard
    // unchanged.
    logger->log(vyra::VyraLogLevel::warn, "scan", "disk4 <b>slow</b>");
    std::string clipboard;
    vyra::VyraVersionAndLogsView embedded("Drevon", kVersion, logger, vyra::VyraProductPalette::deepCyan,
                                          VyraLanguage::tr, {}, {}, [](const std::string&) {
                                              return std::vector<vyra::VyraReleaseLogRecord>{};
                                          },
                                          [&](const std::string& text) { clipboard = text; });
    embedded.resize(760, 600);
    embedded.show();
    EXPECT_EQ(countOf<vyra::VyraGroundBackground>(embedded), 0);
    // One card each for the version, the releases and the log, even with no release to show.
    EXPECT_EQ(countOf<vyra::VyraGlassCard>(embedded), 3);
    // The log's text is shown as it is, never as markup.
    bool shownPlain = false;
    for (auto* label : embedded.findChildren<QLabel*>()) {
        // The text alone proves little, since a QLabel left to guess its format would hold the
        // same string and draw it bold. The format has to be plain text.
        if (label->text() == "disk4 <b>slow</b>") shownPlain = label->textFormat() == Qt::PlainText;
    }
    EXPECT_TRUE(shownPlain);

    // Finds the button under either of its two labels, before and after the copy. It is looked up
    // again each time, so the test does not depend on the view keeping the same button.
    const auto copyButton = [&] {
        for (auto* button : embedded.findChildren<QAbstractButton*>()) {
            if (button->text() == "Kopyala" || button->text() == "Kopyalandı") return button;
        }
        return static_cast<QAbstractButton*>(nullptr);
    };
    ASSERT_NE(copyButton(), nullptr);
    copyButton()->click();
    EXPECT_EQ(copyButton()->text(), "Kopyalandı");
    EXPECT_NE(clipboard.find("disk4 <b>slow</b>"), std::string::npos);
}

// The studio's settings tab holds the view at most 320 wide and as tall as its cards: the titles show whole, the
// cards keep the height their lines need, nothing in them reaches past its box (a release row of a major release,
// a log line of the longest category), and the view has no scroll box of its own (the tab scrolls).
TEST(VyraVersionAndLogsView, At320WideTitlesAreWholeAndTheViewIsAsTallAsItsCards) {
    testsupport::qtApplication();
    testsupport::TempDir folder("vyra-view");
    auto logger = std::make_shared<vyra::VyraAppLogger>("Drevon", folder / "logs", 1 << 20, 5,
                                                        [] { return kVersion; });
    logger->log(vyra::VyraLogLevel::info, "lifecycle", "Studio started on /dev/vda (disk0) with 7 drives.");
    vyra::VyraReleaseLogRecord release;
    release.timestamp = "2026-12-14T05:16:07Z";
    release.toVersion = "1.0.0";
    release.bumpKind = "major";
    release.section = "Added";
    release.summary = "First release: drive health monitoring, diagnostics and reports.";
    // The Turkish pass has its own summary, so the row is measured with the text of each language.
    release.summaryI18n = {{"tr", "İlk sürüm: sürücü sağlığı izleme, tanılama ve raporlar."}};
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        // Adds the language's number to every failure message inside the loop.
        SCOPED_TRACE(static_cast<int>(language));
        vyra::VyraVersionAndLogsView embedded("Drevon", kVersion, logger, vyra::VyraProductPalette::deepCyan,
                                              language, {}, {}, [&](const std::string&) {
                                                  return std::vector{release};
                                              },
                                              [](const std::string&) {});
        // The width is held first and the layout run once; only then is the height for 320 asked
        // for and applied. The second round of events lets the cards settle at that height before
        // they are measured.
        embedded.setFixedWidth(320);
        embedded.show();
        QApplication::processEvents();
        embedded.resize(320, embedded.heightForWidth(320));
        QApplication::processEvents();
        const auto titles = testsupport::childrenOf<vyra::VyraSymbolLabel>(embedded);
        ASSERT_EQ(titles.size(), 3U);
        for (const auto* title : titles) {
            EXPECT_GE(title->width(), title->sizeHint().width()) << title->text().toStdString();
        }
        const auto cards = testsupport::childrenOf<vyra::VyraGlassCard>(embedded);
        ASSERT_EQ(cards.size(), 3U);
        for (const auto* card : cards) {
            // A card lower than its minimum hint would cut off its lines.
            EXPECT_GE(card->height(), card->minimumSizeHint().height());
            // The card's far corner is mapped to the view, so margins and nested parents are
            // counted in.
            EXPECT_LE(card->mapTo(&embedded, QPoint(card->width(), card->height())).x(), 320);
            EXPECT_LE(card->mapTo(&embedded, QPoint(0, card->height())).y(), embedded.height());
        }
        EXPECT_EQ(embedded.findChild<QScrollArea*>(), nullptr);
        // The two chips of the version card, the release row and the log row.
        ASSERT_GE(countOf<vyra::VyraRoundedPlate>(embedded), 4);
        for (const auto* widget : embedded.findChildren<QWidget*>()) {
            // Hidden widgets may keep a geometry that was never laid out, so they are passed over.
            if (!widget->isVisibleTo(&embedded)) continue;
            const auto* label = qobject_cast<const QLabel*>(widget);
            // Each widget is held against its direct parent, which finds an overflow at any depth,
            // even where the outer card would hide it.
            EXPECT_LE(widget->x() + widget->width(), widget->parentWidget()->width())
                << (label ? label->text().toStdString() : std::string(typeid(*widget).name()));
            // A label that wraps may be narrower than its hint and use more lines; one that does
            // not wrap would lose text.
            if (label && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
    }
}

// In the settings tab each log row is as tall as its lines: a message of one line and one that wraps at 320 wide
// show no empty line below their text, nor does the row below its message.
TEST(VyraVersionAndLogsView, At320WideALogRowHoldsNoEmptyLine) {
    testsupport::qtApplication();
    testsupport::TempDir folder("vyra-view");
    auto logger = std::make_shared<vyra::VyraAppLogger>("Drevon", folder / "logs", 1 << 20, 5,
                                                        [] { return kVersion; });
    // The first message fits on one line and the second has to wrap, because a wrong height can
    // show in one case and not the other.
    const std::vector<std::string> messages = {
        "Drevon v1.0.0 (100) launched",
        "Surface scan of /dev/rdisk2 stopped by the user at 81 of 256 cells after 3 unreadable blocks.",
    };
    for (const auto& message : messages) logger->log(vyra::VyraLogLevel::info, "lifecycle", message);
    vyra::VyraVersionAndLogsView embedded("Drevon", kVersion, logger, vyra::VyraProductPalette::deepCyan,
                                          VyraLanguage::en, {}, {}, [](const std::string&) {
                                              return std::vector<vyra::VyraReleaseLogRecord>{};
                                          },
                                          [](const std::string&) {});
    embedded.setFixedWidth(320);
    embedded.show();
    QApplication::processEvents();
    // The view gets exactly the height it asks for at this width, so an empty line found below
    // comes from the rows, not from spare room in the view.
    embedded.resize(320, embedded.heightForWidth(320));
    QApplication::processEvents();
    int checked = 0;
    for (const auto* label : embedded.findChildren<QLabel*>()) {
        const auto text = label->text().toStdString();
        // Other labels are skipped; a message is recognised by its full text, so it has to sit in
        // a label of its own.
        if (std::find(messages.begin(), messages.end(), text) == messages.end()) continue;
        ++checked;
        SCOPED_TRACE(text);
        const QFontMetrics metrics(label->font());
        const auto textHeight =
            metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 100000), Qt::TextWordWrap, label->text())
                .height();
        // Less than one extra line is allowed, which leaves room for rounding but not for an empty
        // line.
        EXPECT_LT(label->contentsRect().height(), textHeight + metrics.lineSpacing()) << "an empty line below it";
        const auto* row = label->parentWidget();
        // The label's lower edge in the row's coordinates; what remains below it is the row's own
        // padding.
        const auto bottom = label->mapTo(row, QPoint(0, label->height())).y();
        EXPECT_LT(row->height() - bottom, metrics.lineSpacing()) << "an empty line in the row below the message";
    }
    // Without this count the loop would pass when neither message was found.
    EXPECT_EQ(checked, 2);
}

}  // namespace
