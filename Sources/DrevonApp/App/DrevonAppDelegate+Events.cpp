// What the running studio does with the outside world: workspace and disk events, opened files and links, and
// the question before quitting.
#include <QString>
#include <QUrl>

#include "DrevonApp/App/DrevonAppDelegate.hpp"
#include "DrevonCore/Engine/SmartURLCommand.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

void DrevonAppDelegate::registerWorkspaceObservers() {
    auto& events = platform_.workspaceEvents();
    const std::pair<WorkspaceEvent, std::uint64_t> delays[] = {
        {WorkspaceEvent::didMount, mountRefreshDelayMs},
        {WorkspaceEvent::didUnmount, unmountRefreshDelayMs},
        {WorkspaceEvent::didWake, wakeRefreshDelayMs},
    };
    workspaceObservers_.clear();
    for (const auto& [event, delayMs] : delays) {
        // The delay is copied into the callback, since the table of delays ends with this
        // function. The token is kept so that applicationWillTerminate can remove the observer.
        workspaceObservers_.push_back(events.addObserver(event, weakly([delayMs](DrevonAppDelegate& self) {
            self.viewModel_->scheduleDebouncedRefresh(delayMs);
        })));
    }
}

void DrevonAppDelegate::startDiskPresenceMonitor() {
    // Called on the monitor's own thread: every event becomes a task of the main thread.
    auto monitor = platform_.makeDiskPresenceMonitor(
        diskArrivalBurstSeconds, [this, weak = std::weak_ptr(lifetime_)](const DiskPresenceMonitor::Event& event) {
            // The monitor's thread only posts; the lifetime is checked inside the task, on the
            // main thread, where the destructor clears the delegate pointer. scheduler_ itself is
            // reached through this before that check, so the delegate must outlive the monitor's
            // callbacks.
            scheduler_.post([weak, event] {
                if (const auto alive = weak.lock(); alive && alive->delegate) {
                    alive->delegate->handleDiskPresenceEvent(event);
                }
            });
        });
    monitor->start();
    diskPresenceMonitor_ = std::move(monitor);
}

// Any kind other than appeared is handled as a disappearance, so a new kind of event would need
// its own branch here.
void DrevonAppDelegate::handleDiskPresenceEvent(const DiskPresenceMonitor::Event& event) {
    if (event.kind == DiskPresenceMonitor::Event::Kind::appeared) {
        viewModel_->handleDiskAppeared(event.bsdName);
    } else {
        viewModel_->handleDiskDisappeared(event.bsdName);
    }
}

void DrevonAppDelegate::openURLs(const std::vector<std::string>& urls) {
    for (const auto& url : urls) openURL(url);
}

void DrevonAppDelegate::openURL(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (parsed.isValid() && parsed.isLocalFile()) {
        openStudioWindow();
        viewModel_->openOutsideScanTarget(parsed.toLocalFile().toStdString());
        return;
    }
    // The parser gets the text as it came, not the QUrl. Unlike the file branch, this one does not
    // open the window itself.
    if (const auto command = SmartURLCommand::parse(url)) viewModel_->handleURLCommand(*command);
}

// Both wordings stand side by side and the language is passed in, so the whole question is in the
// one language that held when it was asked.
QuitQuestion quitQuestion(vyra::VyraLanguage language) {
    const auto text = [language](std::string_view en, std::string_view tr) {
        return vyra::vyraText(en, tr, std::nullopt, language);
    };
    return {
        .message = text("Active Disk Diagnostics in Progress", "Aktif Disk Tanı / Tarama İşlemi Sürüyor"),
        .informativeText = text("Quitting now will stop the active surface scan or benchmark and safely release "
                                "device handles. Quit anyway?",
                                "Şimdi çıkarsanız devam eden yüzey taraması veya hız testi durdurulacak ve disk "
                                "bağlantıları güvenle kapatılacaktır. Yine de çıkmak istiyor musunuz?"),
        .keepRunningTitle = text("Keep Running", "Devam Et"),
        .stopAndQuitTitle = text("Stop & Quit", "Durdur ve Çık"),
    };
}

// Without long work the answer is immediate and no question is built. Otherwise the platform gets
// workRuns as a callable, not a value, so each call sees whether work still runs at that moment.
// Only a true answer from the platform lets the program end.
DrevonAppDelegate::TerminateReply DrevonAppDelegate::applicationShouldTerminate() {
    if (!viewModel_->hasActiveLongRunningWork()) return TerminateReply::terminateNow;
    const auto workRuns = [this] { return viewModel_->hasActiveLongRunningWork(); };
    return platform_.askToStopAndQuit(quitQuestion(viewModel_->language()), workRuns) ? TerminateReply::terminateNow
                                                                                      : TerminateReply::terminateCancel;
}

}  // namespace drevon::app
