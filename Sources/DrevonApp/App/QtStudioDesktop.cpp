/*
 * Gives the studio its file dialogs, clipboard, file manager and link opening. The two choosers
 * block until the user answers and return no path on cancel. Revealing and opening return no
 * result themselves but hand the outcome to the caller's callback.
 */
#include "DrevonApp/App/QtStudioDesktop.hpp"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

#include "VyraKit/Design/VyraFileDialog.hpp"
#include "VyraKit/Design/VyraFileManagerReveal.hpp"
#include "VyraKit/Design/VyraLinkOpener.hpp"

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
    // Reached only by a value outside the enumerators above; the dialog then gets an empty filter.
    return {};
}

// Runs the dialog; the first file chosen, none when it was cancelled.
std::optional<std::filesystem::path> chosenPath(QFileDialog& dialog) {
    // An accepted dialog can still be refused here: constFirst() needs a list that is not empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

}  // namespace

std::optional<std::filesystem::path> QtStudioDesktop::chooseSaveLocation(const std::string& suggestedName,
                                                                         SaveFileType type) {
    QFileDialog dialog;
    vyra::vyraPrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(nameFilter(type));
    dialog.selectFile(QString::fromStdString(suggestedName));
    return chosenPath(dialog);
}

std::optional<std::filesystem::path> QtStudioDesktop::chooseFileOrFolder(const std::string& prompt) {
    // Qt's own dialog: in directory mode with files shown it accepts a file or a folder.
    QFileDialog dialog;
    vyra::vyraPrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    // Without this, directory mode would list folders only and no file could be picked.
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
    return chosenPath(dialog);
}

void QtStudioDesktop::copyText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtStudioDesktop::revealFile(const std::filesystem::path& file,
                                 std::function<void(vyra::VyraLinkOutcome)> answer) {
    vyra::VyraFileManagerReveal::selectFile(file, std::move(answer));
}

void QtStudioDesktop::openFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) {
    const auto link = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    vyra::VyraLinkOpener::open(link.toStdString(), std::move(answer));
}

void QtStudioDesktop::openURL(const std::string& url, std::function<void(vyra::VyraLinkOutcome)> answer) {
    // Strict parsing rejects malformed text instead of repairing it, such as a percent sign
    // without two hex digits after it ("a%zz"). An empty text is not valid either.
    if (!QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode).isValid()) {
        // The refusal is answered from the event loop, so the callback never runs before openURL()
        // has returned; the lambda owns the callback until then.
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(vyra::VyraLinkOutcome::noApplication); });
        return;
    }
    vyra::VyraLinkOpener::open(url, std::move(answer));
}

}  // namespace drevon::app
