/*
 * Binds the composer's outside needs to the desktop: clipboard, modal file panel, feedback service
 * and Qt's global thread pool. The state object calls these functions without knowing what stands
 * behind them.
 */
#include "VyraKit/Design/VyraFeedbackSheetServices.hpp"

#include <QFileDialog>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>

#include "VyraKit/Cloud/VyraFeedbackService.hpp"
#include "VyraKit/Cloud/VyraHttpSession.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraFileDialog.hpp"

namespace vyra {
namespace {

// One filter of every name pattern of the offered image types, in either case.
QString imageNameFilter() {
    QStringList patterns;
    const QMimeDatabase types;
    for (const char* name : {"image/png", "image/jpeg", "image/webp", "image/gif"}) {
        for (const auto& pattern : types.mimeTypeForName(QString::fromLatin1(name)).globPatterns()) {
            // Name filters may be matched case-sensitively, so "*.png" is offered with "*.PNG"; a
            // pattern unchanged by upper-casing appears twice until the duplicates are removed.
            patterns << pattern << pattern.toUpper();
        }
    }
    patterns.removeDuplicates();
    return "Images (" + patterns.join(' ') + ")";
}

std::optional<std::vector<std::filesystem::path>> chooseImageFiles(QWidget* parent) {
    QFileDialog panel(parent);
    vyraPrepareFileDialog(panel);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setNameFilter(imageNameFilter());
    if (panel.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::filesystem::path> files;
    for (const auto& file : panel.selectedFiles()) files.emplace_back(file.toStdString());
    return files;
}

VyraFeedbackReceipt submitToService(const VyraFeedbackSubmission& s) {
    return VyraFeedbackService::submit(s.appName, s.version, s.kind, s.email, s.senderName, s.subject, s.message,
                                       s.screenshots, s.language, s.baseURL, *sharedHttpSession());
}

}  // namespace

VyraFeedbackSheetServices vyraDesktopFeedbackSheetServices(QWidget* panelParent) {
    // The entries fill the struct by position and must keep the order of its fields. The parent is
    // held in a QPointer, which turns null if that widget is destroyed first; the panel then opens
    // without a parent.
    return {
        VyraFeedbackService::readScreenshotFromPasteboard,
        [parent = QPointer<QWidget>(panelParent)] { return chooseImageFiles(parent); },
        submitToService,
        [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); },
    };
}

}  // namespace vyra
