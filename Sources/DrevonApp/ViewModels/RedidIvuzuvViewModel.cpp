/*
 * Sets the view model up from its stored state, tears it down, and holds the plain setters that
 * store a value and emit its change signal. Work from other threads comes back through postTo,
 * which reaches the view model only while the shared lifetime_ token still exists. The constructor
 * creates that token before anything can post, and the destructor drops it before it waits for the
 * workers. Settings are changed in memory first, and saveSettings then writes and applies them.
 */
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

RedidIvuzuvViewModel::RedidIvuzuvViewModel(Scheduler& scheduler, StudioServices services, QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      services_(std::move(services)),
      lifetime_(std::make_shared<Lifetime>(Lifetime{this})),
      language_(vyra::VyraLanguage::current()) {
    settings_ = services_.settingsStore->load();
    historySnapshots_ = services_.historyStore->loadSnapshots();
    surfaceScanRecords_ = services_.surfaceHistoryStore->loadRecords();
    driveNotes_ = services_.labelStore->loadAll();
    if (const auto smartctl = services_.inspection->locateSmartctl()) smartctlPath_ = smartctl->string();
    launchAtLoginEnabled_ = services_.loginItem->status() == vyra::VyraLoginItemStatus::enabled;
    // The language may change on any thread; the view model only ever changes on its own.
    langObserver_ = host::NotificationCenter::shared().addObserver(
        std::string(vyra::vyraLanguageDidChange), [this, weakLifetime = std::weak_ptr(lifetime_)](const host::Notification&) {
            // The language is read when the task runs, not when the notification arrives, so two
            // quick changes both end on the newer one and setLanguage drops the repeat.
            postTo(scheduler_, weakLifetime, [](RedidIvuzuvViewModel& viewModel) { viewModel.setLanguage(vyra::VyraLanguage::current()); });
        });
    reconfigurePeriodicTimer();
    if (services_.pelorinHandlerLookup) {
        pelorinHandlerWatch_ = std::make_unique<DesktopAnswerWatch>(
            scheduler_, services_.pelorinHandlerLookup, services_.pelorinHandlerFolders, [this](bool takesLinks) {
                // A repeated answer emits nothing; only a change makes the rescue tool's views
                // refresh.
                if (takesLinks == pelorinTakesLinks_) return;
                pelorinTakesLinks_ = takesLinks;
                emit rescueToolChanged();
            });
    }
}

RedidIvuzuvViewModel::~RedidIvuzuvViewModel() {
    langObserver_.remove();
    pelorinHandlerWatch_.reset();
    // From here on, tasks already queued, and those that workers post while they are being joined,
    // find no token and do nothing.
    lifetime_.reset();
    for (const auto task : {liveIOTimer_, periodicTimer_, toastClearTask_, debouncedRefreshTask_}) {
        scheduler_.cancel(task);
    }
    // The stop flags must be set before joinAll: a scan that was not told to stop would hold up
    // the destructor until it had read everything.
    surfaceScans_.cancelAll();
    reVerifyQuitFlag_->set(true);
    stopBenchTests();
    workers_.joinAll();
}

// Takes the scheduler and a weak token instead of using members, so a worker can call it without
// touching the view model. The token is locked when the task runs, not when it is posted.
void RedidIvuzuvViewModel::postTo(Scheduler& scheduler, std::weak_ptr<Lifetime> lifetime,
                                  std::function<void(RedidIvuzuvViewModel&)> task) {
    scheduler.post([weak = std::move(lifetime), task = std::move(task)] {
        if (const auto alive = weak.lock()) task(*alive->viewModel);
    });
}

Scheduler::TaskID RedidIvuzuvViewModel::postDelayedToMain(Scheduler::Duration delay,
                                                          std::function<void(RedidIvuzuvViewModel&)> task) {
    return scheduler_.postDelayed(delay, [weak = std::weak_ptr(lifetime_), task = std::move(task)] {
        if (const auto alive = weak.lock()) task(*alive->viewModel);
    });
}

// Uses the view model's own language_, so texts switch together with languageChanged and not
// before it.
std::string RedidIvuzuvViewModel::text(std::string_view en, std::string_view tr) const {
    return vyra::vyraText(en, tr, std::nullopt, language_);
}

void RedidIvuzuvViewModel::setActiveTab(DrevonTab tab) {
    activeTab_ = tab;
    emit activeTabChanged();
    // The oscilloscope is on the health overview only.
    if (tab != DrevonTab::healthOverview && isLiveIOMonitorEnabled_) stopLiveIOMonitor();
}

void RedidIvuzuvViewModel::setLanguage(vyra::VyraLanguage language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
}

void RedidIvuzuvViewModel::setSettings(const SmartMonitorSettings& settings) {
    settings_ = settings;
    emit settingsChanged();
}

void RedidIvuzuvViewModel::setDraftNote(std::string label, std::string location, std::string notes) {
    draftLabelText_ = std::move(label);
    draftLocationText_ = std::move(location);
    draftNotesText_ = std::move(notes);
    emit draftNoteChanged();
}

void RedidIvuzuvViewModel::setWhatIfDailyWriteGB(double gigabytes) {
    whatIfDailyWriteGB_ = gigabytes;
    emit whatIfDailyWriteChanged();
}

// Clears the handed-over mark, so code that fills the field for a link must set the mark after
// this call. The path is stored first because surfaceTargetIsDevice reads it from the member. With
// deepVolumeFiles set, typing the path of an existing image file switches to quickZones, while a
// folder keeps the mode. A path that does not exist counts as no regular file and raises no
// exception.
void RedidIvuzuvViewModel::setSurfaceCustomPath(std::string path) {
    surfaceCustomPath_ = std::move(path);
    surfaceTargetHandedOverBy_.reset();  // the user chose it
    // A device node or an image file holds no files to read: a file mode gives way to the raw quick scan, as it
    // does for a file that is picked or dropped.
    std::error_code error;
    if (isFileBased(surfaceScanMode_) &&
        (surfaceTargetIsDevice() || std::filesystem::is_regular_file(host::trimmingWhitespaceAndNewlines(surfaceCustomPath_), error))) {
        setSurfaceScanMode(SurfaceScanMode::quickZones);
    }
    emit surfaceTargetChanged();
}

void RedidIvuzuvViewModel::setSelectedBenchmarkVolumeID(std::string volumeID) {
    selectedBenchmarkVolumeID_ = std::move(volumeID);
    emit benchmarkVolumeChanged();
}

void RedidIvuzuvViewModel::setTrayIconShown(bool shown) {
    if (trayIconShown_ == shown) return;
    trayIconShown_ = shown;
    emit settingsChanged();
}

void RedidIvuzuvViewModel::saveSettings() {
    // A failed write only shows the error; the settings in memory still take effect below.
    if (const auto error = services_.settingsStore->save(settings_)) {
        showToast(text("Settings could not be saved: " + *error, "Ayarlar kaydedilemedi: " + *error), true);
    }
    if (onHideDockIconChanged) onHideDockIconChanged(settings_.hideDockIcon);
    reconfigurePeriodicTimer();
    if (settings_.notifyOnCriticalAlert) ensureNotificationAuthorization();
}

}  // namespace drevon::app
