#pragma once
// The folder view of the suite's file dialogs: Qt's file model, with the kind of a folder, the sizes and the dates
// written in the default locale (the interface language's, see VyraQtTranslations) rather than the system's, and
// the kind of a folder named by the MIME database, which every language has, as the kinds of files are.

#include <QIdentityProxyModel>
#include <QString>

namespace vyra {

class VyraFileListingModel : public QIdentityProxyModel {
public:
    explicit VyraFileListingModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString folderKind_;
};

}  // namespace vyra
