#include "VyraKit/Design/VyraFileDialog.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include "VyraKit/Design/VyraFileListingModel.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlyphOnGlass.hpp"

namespace vyra {

namespace {

constexpr int dialogWidth = 780;
constexpr int dialogHeight = 480;
constexpr int placesWidth = 160;

// Folders, files and places as the theme draws them, over the dialog's glass.
class GlassFileIcons final : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return vyraGlyphOnGlass(QFileIconProvider::icon(type)); }
    QIcon icon(const QFileInfo& info) const override { return vyraGlyphOnGlass(QFileIconProvider::icon(info)); }
};

}  // namespace

void vyraPrepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Before anything reads the folder view's model.
    dialog.setProxyModel(new VyraFileListingModel(&dialog));
    // Keeps no state: one serves every dialog, and outlives them.
    static GlassFileIcons icons;
    dialog.setIconProvider(&icons);
    dialog.setDirectory(QDir::home());
    dialog.setViewMode(QFileDialog::Detail);
    vyraStyleGlassFileDialog(&dialog);
    dialog.resize(dialogWidth, dialogHeight);
    // Back, forward, up, new folder and the two view modes.
    for (auto* button : dialog.findChildren<QToolButton*>()) {
        if (!button->icon().isNull()) {
            button->setIcon(vyraGlyphOnGlass(button->icon()));
        }
    }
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
