#include "DrevonApp/App/QtStudioDesktop.hpp"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

#include "VyraKit/Design/VyraLinkOpener.hpp"
#include "VyraKit/System/FileManagerReveal.hpp"

namespace drevon::app {

namespace {

QString nameFilter(SaveFileType type) {
    switch (type) {
        case SaveFileType::html: return QStringLiteral("HTML (*.html *.htm)");
        case SaveFileType::json: return QStringLiteral("JSON (*.json)");
        case SaveFileType::csv: return QStringLiteral("CSV (*.csv)");
        case SaveFileType::plainText: return QStringLiteral("Text (*.txt)");
        case SaveFileType::mapfile: return QStringLiteral("Mapfile (*.map *.log)");
    }
    return {};
}

std::optional<std::filesystem::path> chosenPath(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdString());
}

}  // namespace

std::optional<std::filesystem::path> QtStudioDesktop::chooseSaveLocation(const std::string& suggestedName,
                                                                         SaveFileType type) {
    return chosenPath(QFileDialog::getSaveFileName(nullptr, {}, QString::fromStdString(suggestedName),
                                                   nameFilter(type)));
}

std::optional<std::filesystem::path> QtStudioDesktop::chooseFileOrFolder(const std::string& prompt) {
    // Qt's own dialog: in directory mode with files shown it accepts a file or a folder.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosenPath(dialog.selectedFiles().constFirst());
}

void QtStudioDesktop::copyText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtStudioDesktop::revealFile(const std::filesystem::path& file) { vyra::FileManagerReveal::selectFile(file); }

void QtStudioDesktop::openFile(const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void QtStudioDesktop::openURL(const std::string& url, std::function<void(bool opened)> answer) {
    if (!QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode).isValid()) {
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(false); });
        return;
    }
    vyra::VyraLinkOpener::open(url, std::move(answer));
}

}  // namespace drevon::app
