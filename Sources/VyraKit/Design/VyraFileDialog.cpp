#include "VyraKit/Design/VyraFileDialog.hpp"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include "VyraKit/Design/VyraGlassStyleSheets.hpp"

namespace vyra {

namespace {

constexpr int dialogWidth = 780;
constexpr int dialogHeight = 480;
constexpr int placesWidth = 160;

}  // namespace

void vyraPrepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QDir::home());
    dialog.setViewMode(QFileDialog::Detail);
    vyraStyleGlassFileDialog(&dialog);
    dialog.resize(dialogWidth, dialogHeight);
    // The places list beside the folder wide enough for its names.
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) {
        splitter->setSizes({placesWidth, dialogWidth - placesWidth});
    }
    // The name takes the room left; size, kind and date keep their whole text.
    if (auto* folderView = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        auto* header = folderView->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

}  // namespace vyra
