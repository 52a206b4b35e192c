// The HTML and JSON reports, the full storage audit and its Markdown summary.
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/EngineErrorText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/UserNamedOutput.hpp"

namespace drevon::app {

namespace {

constexpr std::int64_t auditKernelLogHours = 2;
// Shared by the error logged when an audit fails and the warnings about drive stores that could
// not be written, so both sit under one log category.
constexpr std::string_view auditCategory = "audit";

}  // namespace

// Asks for the location first, then builds and writes on a worker and returns to the view model
// through the scheduler. The worker holds no pointer to the view model, only copies, the scheduler
// and a weak lifetime handle. So build must capture its data by value and must not touch members;
// afterSaving gets the view model as an argument and is the place for toasts and member access. A
// cancelled dialog ends the export without a message.
void RedidIvuzuvViewModel::exportToChosenFile(
    const std::string& suggestedName, SaveFileType type, std::function<std::string()> build,
    std::function<void(RedidIvuzuvViewModel&, const std::filesystem::path&)> afterSaving) {
    const auto chosen = services_.desktop->chooseSaveLocation(suggestedName, type);
    if (!chosen) return;
    workers_.start([path = *chosen, build = std::move(build), afterSaving = std::move(afterSaving),
                    language = language_, scheduler = &scheduler_, weak = std::weak_ptr(lifetime_)] {
        std::optional<std::string> error;
        // build() runs inside the try as well, so a report that cannot be built is told to the
        // user in the same way as a file that cannot be written.
        try {
            host::writeUserNamedOutput(path, build());
        } catch (const std::exception& failure) {
            error = savingErrorText(path, failure, language);
        }
        postTo(*scheduler, weak, [path, error, afterSaving](RedidIvuzuvViewModel& viewModel) {
            if (error) {
                viewModel.showToast(*error, true);
            } else {
                afterSaving(viewModel, path);
            }
        });
    });
}

// Takes the front element, so it relies on verifyReports being kept newest first. Both report
// exports call it, and with no verification done they pass nullopt on to the builder.
std::optional<VolumeVerifyReport> RedidIvuzuvViewModel::newestVerifyReport() const {
    if (bench_.verifyReports.empty()) return std::nullopt;
    return bench_.verifyReports.front();
}

// The captures are a snapshot taken when the export is asked for. A refresh that replaces
// driveReports_ while the worker builds does not change the report being written.
void RedidIvuzuvViewModel::exportHTMLReport() {
    exportToChosenFile(
        "Drevon-Report.html", SaveFileType::html,
        [reports = driveReports_, surface = surfaceSummary_, verify = newestVerifyReport(),
         thermal = bench_.thermalStressResult, writers = topDiskWriters_, notes = driveNotes_, language = language_] {
            return DiskHealthReportBuilder::buildHTML(reports, surface, verify, thermal, writers, notes, language);
        },
        [](RedidIvuzuvViewModel& viewModel, const std::filesystem::path& path) { viewModel.openExportedReport(path); });
}

// Runs as the afterSaving step of the HTML export. The pending toast stands until the desktop
// reports an outcome, which tellExportedReportOpening turns into the final toast.
void RedidIvuzuvViewModel::openExportedReport(const std::filesystem::path& path) {
    showToast(text("HTML Diagnostic Report exported; opening it…", "HTML Tanı Raporu dışa aktarıldı; açılıyor…"),
              ToastTone::pending);
    // The outcome arrives in a callback that may outlive this call, so it captures the path by
    // value and goes back through postTo with the weak handle instead of capturing this.
    services_.desktop->openFile(path, [path, scheduler = &scheduler_, weak = std::weak_ptr(lifetime_)](
                                          vyra::VyraLinkOutcome outcome) {
        postTo(*scheduler, weak, [path, outcome](RedidIvuzuvViewModel& viewModel) {
            viewModel.tellExportedReportOpening(path, outcome);
        });
    });
}

// The file is already saved whatever the outcome, so each failure text says that the export
// succeeded and names the path, which lets the user open the report by hand.
void RedidIvuzuvViewModel::tellExportedReportOpening(const std::filesystem::path& path,
                                                     vyra::VyraLinkOutcome outcome) {
    const auto file = path.string();
    switch (outcome) {
        case vyra::VyraLinkOutcome::opened:
            showToast(text("HTML Diagnostic Report exported & opened.", "HTML Tanı Raporu dışa aktarıldı ve açıldı."),
                      false);
            return;
        case vyra::VyraLinkOutcome::applicationFailed:
            showToast(text(fmt::format("HTML Diagnostic Report exported to {}, but the application this desktop "
                                       "started to open it ended with a failure.",
                                       file),
                           fmt::format("HTML Tanı Raporu {} konumuna dışa aktarıldı, ancak bu masaüstünün onu açmak "
                                       "için başlattığı uygulama bir hatayla kapandı.",
                                       file)),
                      true);
            return;
        case vyra::VyraLinkOutcome::failed:
            showToast(text(fmt::format("HTML Diagnostic Report exported to {}, but the desktop's opener failed to "
                                       "open it.",
                                       file),
                           fmt::format("HTML Tanı Raporu {} konumuna dışa aktarıldı, ancak masaüstünün açıcısı onu "
                                       "açamadı.",
                                       file)),
                      true);
            return;
        // These two outcomes leave the switch and share the toast below it; the other cases return
        // after showing their own. A new outcome that breaks here would also be told as no
        // application having opened the file.
        case vyra::VyraLinkOutcome::noApplication:
        case vyra::VyraLinkOutcome::browserOnly: break;
    }
    showToast(text(fmt::format("HTML Diagnostic Report exported to {}, but no application on this desktop opened it.",
                               file),
                   fmt::format("HTML Tanı Raporu {} konumuna dışa aktarıldı, ancak bu masaüstünde onu açan bir "
                               "uygulama olmadı.",
                               file)),
              true);
}

// Follows the same path as the HTML export but carries neither disk writers, notes nor language,
// and ends by revealing the file instead of opening it.
void RedidIvuzuvViewModel::exportJSONReport() {
    exportToChosenFile(
        "Drevon-Report.json", SaveFileType::json,
        [reports = driveReports_, surface = surfaceSummary_, verify = newestVerifyReport(),
         thermal = bench_.thermalStressResult] {
            // The builder returns bytes while exportToChosenFile writes a string, so the bytes are
            // copied over one by one without any conversion of the text.
            const auto bytes = DiskHealthReportBuilder::buildJSONData(reports, surface, verify, thermal);
            return std::string(bytes.begin(), bytes.end());
        },
        [](RedidIvuzuvViewModel& viewModel, const std::filesystem::path& path) {
            const auto saved = viewModel.text("JSON telemetry exported.", "JSON telemetri raporu kaydedildi.");
            viewModel.showToast(saved, false);
            viewModel.revealInFileManager(path, saved);
        });
}

// Carries what the worker gathered to publishAudit in one piece, so the view model's members
// change in a single step on the scheduler. storeErrors holds store writes that failed without
// failing the audit.
struct RedidIvuzuvViewModel::AuditResult {
    SystemStorageAuditReport report;
    std::vector<HealthHistorySnapshot> history;
    Deltas deltas;
    std::vector<std::string> storeErrors;
    DevicePaths devicePaths;
    // The crash-record folders that could not be listed: the panics the audit found are not all there are.
    std::vector<std::filesystem::path> unreadPanicFolders;
};

// Starts one audit at a time. The flag is set before the worker starts, and it is publishAudit or
// endFailedAudit that clears it, so any new way for the worker to end must reach one of them or
// the audit stays marked as running.
void RedidIvuzuvViewModel::runFullSystemAudit() {
    if (isRunningFullAudit_) return;
    isRunningFullAudit_ = true;
    fullAuditStageText_ = text("Stage 1/3: Inspecting physical drives, S.M.A.R.T., USB bridges & APFS containers…",
                               "Aşama 1/3: Fiziksel diskler, S.M.A.R.T., USB köprüleri ve APFS konteynerleri taranıyor…");
    emit fullAuditChanged();
    // Services, settings and the current time are copied here, so the worker reads no members and
    // a settings change during the audit does not affect it.
    workers_.start([services = services_, settings = settings_, now = scheduler_.wallNow(), scheduler = &scheduler_,
                    weak = std::weak_ptr(lifetime_)] {
        // Captures by reference the scheduler and weak handle held in the worker's own closure, so
        // the engine may call it only while auditEveryDrive is running. The inner lambda copies
        // both texts because it runs later.
        const auto onStage = [&](const std::string& en, const std::string& tr) {
            postTo(*scheduler, weak, [en, tr](RedidIvuzuvViewModel& viewModel) {
                // A stage message that arrives once the audit has ended is dropped; otherwise it
                // would bring back a stage text that the end of the audit had cleared.
                if (!viewModel.isRunningFullAudit_) return;
                viewModel.fullAuditStageText_ = viewModel.text(en, tr);
                emit viewModel.fullAuditChanged();
            });
        };
        // An empty result is what marks failure for the posted step below, so failure needs no
        // flag of its own.
        std::optional<AuditResult> result;
        std::string failure;
        try {
            result = auditEveryDrive(services, settings, now, onStage);
        } catch (const std::exception& error) {
            // The log keeps the raw exception text, while the user gets the wording that
            // engineErrorText makes of it.
            services.logger->log(vyra::VyraLogLevel::error, auditCategory,
                                 std::string("Full storage audit failed: ") + error.what());
            failure = engineErrorText(error);
        }
        // The lambda is mutable so that the result, already moved into it, can be moved on into
        // publishAudit instead of being copied with all its reports and history.
        postTo(*scheduler, weak,
               [result = std::move(result), failure = std::move(failure)](RedidIvuzuvViewModel& viewModel) mutable {
                   if (result) {
                       viewModel.publishAudit(std::move(*result));
                   } else {
                       viewModel.endFailedAudit(failure);
                   }
               });
    });
}

// Runs on the worker and has no view model to reach into: everything it needs comes in as
// arguments. An exception from any step leaves the whole audit failed, even if an earlier step has
// already written to a store.
RedidIvuzuvViewModel::AuditResult RedidIvuzuvViewModel::auditEveryDrive(
    const StudioServices& services, const SmartMonitorSettings& settings, Scheduler::WallTime now,
    const SystemStorageAuditEngine::StageHandler& onStage) {
    AuditResult result;
    // Must come first, as the history, the baselines and the device paths are all worked out from
    // the drives in this report.
    result.report = services.systemAuditEngine->runFullAudit(settings, auditKernelLogHours, onStage);
    auto history = services.historyStore->record(result.report.drives, historySpacingSeconds);
    result.history = std::move(history.value);
    auto deltas = services.baselineStore->evaluateAndSeed(result.report.drives, now);
    result.deltas = std::move(deltas.value);
    // A store that could not write still hands back a value, which was taken above. Its error is
    // only collected, so up to two failed writes still leave an audit that can be shown.
    for (const auto& error : {history.writeError, deltas.writeError}) {
        if (error) result.storeErrors.push_back(*error);
    }
    // Needs result.history to be filled already, since the lookup takes the drives in the history
    // as well as those just audited.
    result.devicePaths = lookUpDevicePaths(*services.inspection, result.report.drives, result.history);
    result.unreadPanicFolders = services.forensics->unreadablePanicFolders();
    return result;
}

// What was shown before stays; the audit buttons come back so the audit can be tried again.
void RedidIvuzuvViewModel::endFailedAudit(const std::string& message) {
    isRunningFullAudit_ = false;
    fullAuditStageText_.clear();
    emit fullAuditChanged();
    showToast(message, true);
}

// Replaces the shown state with the audit's. All members are assigned before the first signal, so
// a listener reading several of them never sees new drives beside old forensics or history. Keep
// new assignments above the emits.
void RedidIvuzuvViewModel::publishAudit(AuditResult result) {
    for (const auto& error : result.storeErrors) {
        services_.logger->log(vyra::VyraLogLevel::warn, auditCategory, "Drive store not updated: " + error);
    }
    // Only the report member is moved out, so the other fields of result can still be used below.
    // From here on, report refers to the stored copy, which is why its drives and events are
    // copied from it and not moved: the Markdown summary is made from it later.
    auto& report = systemAuditReport_.emplace(std::move(result.report));
    inspectedReports_ = report.drives;
    driveReports_ = report.drives;
    baselineDeltas_ = std::move(result.deltas);
    forensics_.kernelLogEvents = report.kernelErrorEvents24h;
    forensics_.kernelLogEventsCounted = report.kernelErrorEventsCounted;
    // The report gives a reason only when the log was not read, so an absent reason means it was
    // read.
    forensics_.kernelLogWasRead = !report.kernelLogNotReadReason;
    forensics_.kernelLogHasScanned = true;
    forensics_.storagePanicEvents = report.storagePanicEvents;
    forensics_.unreadPanicFolders = std::move(result.unreadPanicFolders);
    // A missing value is taken as false: the claim that no folder could be read is made only when
    // the report states it.
    forensics_.noPanicFolderRead = report.panicReportsNoneRead.value_or(false);
    forensics_.hasScannedPanics = true;
    topDiskWriters_ = report.topTBWWriters;
    diskWritersOwnProcessesOnly_ = !services_.processIOInspector->seesEveryUser();
    historySnapshots_ = std::move(result.history);
    devicePaths_ = std::move(result.devicePaths);
    lastRefreshedAt_ = scheduler_.wallNow();
    isRunningFullAudit_ = false;
    fullAuditStageText_.clear();
    emit drivesChanged();
    emit storageForensicsChanged();
    emit historyChanged();
    emit fullAuditChanged();
    // The drives may have changed under the selection and the note being edited.
    keepSelectionOnCurrentDrives();

    // A grade names what it could not look at, as the audit card and the Markdown summary do.
    const auto notCovering = [&](bool turkish) {
        const auto gaps = report.gradeNotCoveringText(turkish);
        return gaps.empty() ? std::string() : " — " + gaps;
    };
    // An audit of nothing read has no grade to announce: "not graded" stands alone, as news neither good nor bad.
    const bool graded = !report.gradeRestsOnNothingRead();
    // The tone is chosen in order: a critical finding makes it an error even when there is no
    // grade, then a graded audit is a confirmation, and an ungraded one is a notice.
    showToast(text(fmt::format("Storage Audit complete: {}{}{}.", graded ? "Grade " : "", report.gradeText(false),
                               notCovering(false)),
                   fmt::format("Disk Denetimi bitti: {}{}{}.", graded ? "Not " : "", report.gradeText(true),
                               notCovering(true))),
              report.criticalFindingCount > 0 ? ToastTone::error
              : graded                        ? ToastTone::confirmation
                                              : ToastTone::notice);
}

// Works from the stored report, so it copies the last audit that succeeded, even after a later one
// has failed. Before the first audit it does nothing.
void RedidIvuzuvViewModel::copyAuditMarkdownSummary() {
    if (!systemAuditReport_) return;
    services_.desktop->copyText(systemAuditReport_->toMarkdownSummary(language_ == vyra::VyraLanguage::tr));
    showToast(text("Audit Markdown summary copied to clipboard.", "Denetim Markdown özeti panoya kopyalandı."), false);
}

}  // namespace drevon::app
