#include "VyraKit/Design/VyraFileListingModel.hpp"

#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>

namespace vyra {

namespace {

// The columns of Qt's file model.
constexpr int sizeColumn = 1;
constexpr int kindColumn = 2;
constexpr int dateColumn = 3;

}  // namespace

VyraFileListingModel::VyraFileListingModel(QObject* parent)
    : QIdentityProxyModel(parent),
      folderKind_(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment()) {}

QVariant VyraFileListingModel::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    switch (index.column()) {
    case sizeColumn:
        // A folder has no size of its own: its cell stays as Qt leaves it.
        if (files->isDir(file)) break;
        return QLocale().formattedDataSize(files->size(file));
    case kindColumn:
        // Qt's own name for a folder is missing from several of its translations; the files' kinds come from the
        // MIME database already.
        if (files->isDir(file)) return folderKind_;
        break;
    case dateColumn: {
        const QDateTime modified = files->lastModified(file);
        return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
    }
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

}  // namespace vyra
