// The suite's file dialogs: Qt's own dialog in the interface language through Qt's translations, opening in the
// home folder, in the glass colours over either desktop palette, with the folder view's dates whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFileDialog.hpp"
#include "VyraKit/Design/VyraQtTranslations.hpp"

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

}  // namespace
