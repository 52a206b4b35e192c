/*
 * Answers the screen's actions by asking the logger, the release source or the clipboard, and
 * emits `changed` so that listeners read the getters again. Both lists start empty; `reloadAll` is
 * the call that fills the releases, while changing the level, refreshing or clearing re-reads just
 * the log entries. The logger is dereferenced without a check, so it must not be null.
 */
#include "VyraKit/Design/VyraVersionLogsState.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "HostPlatform/Bundle.hpp"
#include "VyraKit/Design/VyraFileManagerReveal.hpp"
#include "VyraKit/System/VyraReleaseLogReader.hpp"

namespace vyra {

namespace {

std::vector<VyraReleaseLogRecord> bundledReleases(const std::string& appName) {
    const auto& bundle = host::Bundle::main();
    // Without a bundle the empty list makes `reloadAll` take the fallback releases.
    if (!bundle) return {};
    return VyraReleaseLogReader::loadBundled(appName, *bundle);
}

void copyToDesktopClipboard(const std::string& text) {
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

}  // namespace

VyraVersionLogsState::VyraVersionLogsState(std::string appName, std::shared_ptr<VyraAppLogger> logger,
                                           std::vector<VyraReleaseLogRecord> fallbackReleases,
                                           ReleaseSource releases, Clipboard clipboard)
    : appName_(std::move(appName)),
      logger_(std::move(logger)),
      fallbackReleases_(std::move(fallbackReleases)),
      releaseSource_(releases ? std::move(releases) : ReleaseSource(bundledReleases)),
      clipboard_(clipboard ? std::move(clipboard) : Clipboard(copyToDesktopClipboard)) {}

void VyraVersionLogsState::reloadAll() {
    releases_ = releaseSource_(appName_);
    if (releases_.empty()) releases_ = fallbackReleases_;
    reloadEntries();
}

void VyraVersionLogsState::selectMinLevel(VyraLogLevel level) {
    selectedMinLevel_ = level;
    reloadEntries();
}

void VyraVersionLogsState::refresh() { reloadEntries(); }

void VyraVersionLogsState::copy() {
    // Exports with the limit of 250 entries, not the 120 listed, so the clipboard can hold more
    // than the screen shows.
    clipboard_(logger_->exportPlainText(copiedEntries, selectedMinLevel_));
    copiedToast_ = true;
    emit changed();
}

void VyraVersionLogsState::revealFolder() {
    const auto target = logger_->prepareReveal();
    // The answer may come after this object is gone: the guarded pointer is then null and no
    // signal is sent. The path is copied in because `target` ends with this call.
    auto answer = [self = QPointer(this), shown = target.path](VyraLinkOutcome outcome) {
        if (self && outcome != VyraLinkOutcome::opened) emit self->revealFailed(outcome, shown);
    };
    if (target.selectFile) {
        VyraFileManagerReveal::selectFile(target.path, std::move(answer));
    } else {
        VyraFileManagerReveal::openFolder(target.path, std::move(answer));
    }
}

void VyraVersionLogsState::clear() {
    logger_->clear();
    reloadEntries();
}

void VyraVersionLogsState::reloadEntries() {
    entries_ = logger_->recentEntries(listedEntries, selectedMinLevel_);
    emit changed();
}

std::string logRowTime(const std::string& timestamp) {
    // "T12:34:56Z" gives "12:34:56". A text that ends in "T" gives an empty column, since `substr`
    // accepts a start equal to the length.
    const auto t = timestamp.find('T');
    return t == std::string::npos ? timestamp.substr(0, 8) : timestamp.substr(t + 1, 8);
}

}  // namespace vyra
