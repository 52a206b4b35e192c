// The suite's file dialogs: Qt's own dialog in the interface language through Qt's translations, its folder view's
// kinds, sizes and dates in that language's locale, opening in the home folder, in the glass colours over either
// desktop palette with readable tool buttons, and with the folder view's dates whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFileDialog.hpp"
#include "VyraKit/Design/VyraGlyphOnGlass.hpp"
#include "VyraKit/Design/VyraQtTranslations.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace {

QString lookInText(QFileDialog& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(); }

QString acceptText(QFileDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->buttons().constFirst()->text();
}

std::unique_ptr<QFileDialog> saveDialog() {
    auto dialog = std::make_unique<QFileDialog>();
    vyra::vyraPrepareFileDialog(*dialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    return dialog;
}

// The folder view's model once its own thread has listed `rows` entries of the shown folder.
QAbstractItemModel& listedFolder(QFileDialog& dialog, int rows) {
    auto* folderView = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    for (int turn = 0; turn < 200 && folderView->model()->rowCount(folderView->rootIndex()) < rows; ++turn) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return *folderView->model();
}

// The texts of a row of the folder view: name, size, kind and date, with " | " between them.
std::string rowTexts(QFileDialog& dialog, const QString& name) {
    auto* folderView = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto& model = *folderView->model();
    for (int row = 0; row < model.rowCount(folderView->rootIndex()); ++row) {
        if (model.index(row, 0, folderView->rootIndex()).data().toString() != name) continue;
        QStringList texts;
        for (int column = 0; column < 4; ++column) {
            texts << model.index(row, column, folderView->rootIndex()).data().toString();
        }
        return texts.join(QStringLiteral(" | ")).toStdString();
    }
    return {};
}

TEST(VyraQtTranslations, QtsOwnDialogSpeaksTheInterfaceLanguageAndChangesWithIt) {
    testsupport::qtApplication();
    vyra::VyraQtTranslations translations;

    ASSERT_TRUE(translations.use(vyra::VyraLanguage::tr)) << "the distribution's Qt translations are not installed";
    auto turkish = saveDialog();
    EXPECT_EQ(lookInText(*turkish), QStringLiteral("Arama konumu:"));
    EXPECT_EQ(acceptText(*turkish), QStringLiteral("&Kaydet"));

    // A language Qt names differently from the suite (pt-BR) is found too.
    EXPECT_TRUE(translations.use(vyra::VyraLanguage::ptBR));

    EXPECT_FALSE(translations.use(vyra::VyraLanguage::en));
    auto english = saveDialog();
    EXPECT_EQ(lookInText(*english), QStringLiteral("Look in:"));
}

// Qt writes a folder's kind from its own catalogue, which lacks it in Turkish, and sizes and dates in the system's
// locale whatever the interface language is.
TEST(VyraFileDialog, TheFolderViewWritesKindsSizesAndDatesInTheInterfaceLanguage) {
    testsupport::qtApplication();
    testsupport::TempDir home("file-dialog-listing");
    testsupport::writeFile(home / "notes.txt", "hello");
    std::filesystem::create_directory(home / "Documents");
    const QDateTime modified(QDate(2026, 3, 5), QTime(14, 7));
    const auto modifiedAt = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(modified.toSecsSinceEpoch())));
    for (const char* name : {"notes.txt", "Documents"}) std::filesystem::last_write_time(home / name, modifiedAt);
    const testsupport::ScopedEnv homeVariable("HOME", home.path().string());
    vyra::VyraQtTranslations translations;

    struct Case {
        vyra::VyraLanguage language;
        std::string file;
        std::string folder;
    };
    const Case cases[] = {
        {vyra::VyraLanguage::tr,
         "notes.txt | 5 bayt | düz metin belgesi | 5.03.2026 14:07",
         "Documents |  | dizin | 5.03.2026 14:07"},
        {vyra::VyraLanguage::en,
         "notes.txt | 5 bytes | plain text document | 3/5/26 2:07 PM",
         "Documents |  | folder | 3/5/26 2:07 PM"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.language.rawValue());
        translations.use(expected.language);
        auto dialog = std::make_unique<QFileDialog>();
        vyra::vyraPrepareFileDialog(*dialog);
        ASSERT_EQ(listedFolder(*dialog, 2).rowCount(dialog->findChild<QTreeView*>()->rootIndex()), 2);
        EXPECT_EQ(rowTexts(*dialog, "notes.txt"), expected.file);
        EXPECT_EQ(rowTexts(*dialog, "Documents"), expected.folder);
    }
}

TEST(VyraFileDialog, OpensInTheHomeFolderInGlassColoursWithTheDatesWhole) {
    testsupport::TempDir home("file-dialog-home");
    for (const char* name : {"Drevon-Report-2026-12-16.html", "notes.txt"}) testsupport::writeFile(home / name, "x");
    const testsupport::ScopedEnv homeVariable("HOME", home.path().string());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        testsupport::useColorScheme(dark);
        auto dialog = saveDialog();
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(QString::fromStdString(home.path().string())).absolutePath());

        dialog->show();
        QApplication::processEvents();
        const QImage drawn = dialog->grab().toImage();
        // The opaque dark fill of the suite's alerts, not the palette's window colour.
        EXPECT_LT(drawn.pixelColor(3, drawn.height() - 3).lightness(), 60);

        // The folder view lists its files in its own thread; size, kind and date are wide enough for what they show.
        auto* folderView = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        for (int turn = 0; turn < 200 && folderView->model()->rowCount(folderView->rootIndex()) < 2; ++turn) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_EQ(folderView->model()->rowCount(folderView->rootIndex()), 2);
        QApplication::processEvents();
        auto* header = folderView->header();
        for (int column = 1; column < header->count(); ++column) {
            SCOPED_TRACE(column);
            // Every row's text of the column, in the view's font, with the room the view keeps around it.
            int widest = 0;
            for (int row = 0; row < 2; ++row) {
                const auto text = folderView->model()->index(row, column, folderView->rootIndex()).data().toString();
                widest = std::max(widest, folderView->fontMetrics().horizontalAdvance(text));
            }
            EXPECT_GE(header->sectionSize(column), widest + 6);
        }
        dialog->hide();
    }
}

// The brightest point of the icon drawn over the dialog's dark ground.
int brightestOverGround(const QIcon& icon, QSize size, QIcon::Mode mode, const QColor& ground) {
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(ground);
    QPainter painter(&drawn);
    painter.drawPixmap(0, 0, icon.pixmap(size, 1, mode));
    painter.end();
    int brightest = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) brightest = std::max(brightest, drawn.pixelColor(x, y).lightness());
    }
    return brightest;
}

// A glyph in one dark colour takes the glass text colour; a coloured picture keeps its colours.
TEST(VyraGlyphOnGlass, DrawsDarkGlyphsLightAndKeepsColouredPictures) {
    testsupport::qtApplication();
    const auto centreOf = [](const QColor& drawn) {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.fillRect(4, 4, 8, 8, drawn);
        painter.end();
        return vyra::vyraGlyphOnGlass(QIcon(picture)).pixmap(16).toImage().pixelColor(8, 8);
    };
    EXPECT_GT(centreOf(QColor("#232629")).lightness(), 200);
    EXPECT_EQ(centreOf(QColor("#3daee9")), QColor("#3daee9"));
}

// The studio draws its symbols from the icon theme, whose small glyphs are dark: the dialog's tool buttons and the
// folder view's folder icons, on its dark ground in either palette, show theirs light, the buttons dimmer while
// they cannot be used.
TEST(VyraFileDialog, ItsToolButtonsAndFolderIconsAreLightOnTheDarkGround) {
    testsupport::qtApplication();
    testsupport::TempDir home("file-dialog-icons");
    std::filesystem::create_directory(home / "Documents");
    const testsupport::ScopedEnv homeVariable("HOME", home.path().string());
    vyra::vyraPrepareSymbol("folder.fill");  // as the studio has by the time a dialog opens
    const QColor ground("#1c2227");
    auto dialog = saveDialog();
    int buttons = 0;
    for (auto* button : dialog->findChildren<QToolButton*>()) {
        if (button->icon().isNull()) continue;
        SCOPED_TRACE(button->objectName().toStdString());
        ++buttons;
        const int usable = brightestOverGround(button->icon(), button->iconSize(), QIcon::Normal, ground);
        const int unusable = brightestOverGround(button->icon(), button->iconSize(), QIcon::Disabled, ground);
        EXPECT_GE(usable - ground.lightness(), 150);
        EXPECT_GE(unusable - ground.lightness(), 60);
        EXPECT_GT(usable, unusable);
    }
    // Back, forward, up, new folder, list and detail view.
    EXPECT_EQ(buttons, 6);

    auto& folder = listedFolder(*dialog, 1);
    auto* folderView = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_EQ(folder.rowCount(folderView->rootIndex()), 1);
    const auto icon = folder.index(0, 0, folderView->rootIndex()).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_GE(brightestOverGround(icon, folderView->iconSize().expandedTo(QSize(16, 16)), QIcon::Normal, ground) -
                  ground.lightness(),
              150);
}

}  // namespace
