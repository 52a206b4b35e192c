// The look back for storage trouble the drives may not report: disk I/O errors in the kernel log and storage panic
// reports, each scan on a worker.
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"

namespace drevon::app {

// Runs two scans on workers and brings their findings back to the view model: one reads the kernel
// log and recent panic reports together, the other only panic reports. Each refuses to start while
// its own flag in forensics_ is up, works on captured copies, and posts a function through postTo
// that stores the results, lowers the flag, emits storageForensicsChanged and picks one toast.
// Both write the same panic fields, so the scan that posts last decides what those show. The hours
// stored here apply from the next kernel log scan that is started without its own.
void RedidIvuzuvViewModel::setKernelLogHours(std::int64_t hours) {
    forensics_.kernelLogHours = hours;
    emit storageForensicsChanged();
}

void RedidIvuzuvViewModel::scanKernelDiskLogs(std::optional<std::int64_t> hours) {
    // A call during a running scan is dropped together with its hours; nothing is queued.
    if (forensics_.isScanningKernelLogs) return;
    // Hours given by the caller hold for this scan alone. With 24 stored, a call with 6 reads 6
    // hours, and the next call without a value reads 24 again.
    const auto lastHours = hours.value_or(forensics_.kernelLogHours);
    forensics_.isScanningKernelLogs = true;
    emit storageForensicsChanged();
    // The worker gets no pointer to the view model, only a weak reference to its lifetime for
    // postTo, because the scan may outlast the view model.
    workers_.start([forensics = services_.forensics, lastHours, scheduler = &scheduler_,
                    weak = std::weak_ptr(lifetime_)] {
        auto scan = forensics->scanKernelDiskErrorLog(lastHours, StorageForensicsState::kernelEventsKept);
        // The panic look has its own fixed window in days; the hours chosen for the log do not
        // change it.
        auto panics = forensics->scanRecentStoragePanics(StorageForensicsState::kernelScanPanicDays,
                                                         StorageForensicsState::panicReportsKept);
        // These two answers let the result tell "no panic reports" from "folders that could not be
        // read".
        auto unread = forensics->unreadablePanicFolders();
        const bool anyPanicFolderRead = forensics->readsAnyPanicFolder();
        postTo(*scheduler, weak, [scan = std::move(scan), panics = std::move(panics), unread = std::move(unread),
                                  anyPanicFolderRead](RedidIvuzuvViewModel& viewModel) {
            auto& state = viewModel.forensics_;
            const auto& events = scan.events;
            state.kernelLogEvents = events;
            // Kept beside the list because the list is capped at kernelEventsKept, while the count
            // may be higher.
            state.kernelLogEventsCounted = scan.eventCount();
            state.kernelLogWasRead = scan.wasRead;
            // Set even when the log could not be read, so a scan that ran and a log that was read
            // are separate facts; kernelLogWasRead holds the second.
            state.kernelLogHasScanned = true;
            // A failed read leaves the last good log in place, although kernelLogEvents above is
            // replaced either way.
            if (scan.wasRead) state.lastReadKernelLog = scan;
            state.storagePanicEvents = panics;
            state.unreadPanicFolders = unread;
            state.noPanicFolderRead = !anyPanicFolderRead;
            state.hasScannedPanics = true;
            // Lowered before the signal, so whoever listens finds the results and the finished
            // state together.
            state.isScanningKernelLogs = false;
            emit viewModel.storageForensicsChanged();
            // The hours the log was read for, and every error counted beside the ones listed.
            const auto windowHours = scan.windowHours;
            const auto listed = static_cast<std::int64_t>(events.size());
            const auto panicCount = panics.size();
            // The English notice doubles as the test below for whether any folder went unread; the
            // Turkish one is never tested by itself.
            const auto panicsNotReadEN = StoragePanicForensicsScanner::panicsNotReadEN(unread, anyPanicFolderRead);
            const auto panicsNotReadTR = StoragePanicForensicsScanner::panicsNotReadTR(unread, anyPanicFolderRead);
            const auto panicsRead = StoragePanicForensicsScanner::foldersRead(unread, anyPanicFolderRead);
            // An unread log comes first in the choice of toast, even if panic reports were found;
            // those are still in storagePanicEvents by now.
            if (!scan.wasRead) {
                // No "clean" for a log nobody could read.
                viewModel.showToast(viewModel.text(std::string(kernelLogNotReadAdvice()),
                                                   std::string(kernelLogNotReadAdvice(true))),
                                    true);
            } else if (!events.empty() || panicCount > 0) {
                const auto errors = listedOfCountedText(listed, scan.eventCount());
                const auto errorsTR = listedOfCountedText(listed, scan.eventCount(), true);
                // The texts spell out 30 days rather than taking the figure from
                // kernelScanPanicDays, so a change to that window must be made here too.
                auto en = fmt::format("Found {} kernel I/O error(s) ({}h) and {} storage panic report(s) (30d)!",
                                      errors, windowHours, panicCount);
                auto tr = fmt::format("Son {} saatte {} çekirdek G/Ç hatası ve 30 günde {} depolama panic raporu "
                                      "bulundu!",
                                      windowHours, errorsTR, panicCount);
                // Where panic folders went unread, the panic figure is the one the audit shows for them.
                if (panicsRead != PanicFoldersRead::every) {
                    en = fmt::format("Found {} kernel I/O error(s) ({}h)! Storage panic reports (30d): {}.", errors,
                                     windowHours, storagePanicCountText(panicCount, panicsRead, false));
                    tr = fmt::format("Son {} saatte {} çekirdek G/Ç hatası bulundu! 30 günlük depolama panic "
                                     "raporu: {}.",
                                     windowHours, errorsTR, storagePanicCountText(panicCount, panicsRead, true));
                }
                viewModel.showToast(viewModel.text(en, tr), true);
            } else if (!panicsNotReadEN.empty()) {
                // Reached with a log that was read, no events and no panic reports, but with panic
                // folders left unread.
                viewModel.showToast(viewModel.text(panicsNotReadEN, panicsNotReadTR), true);
            } else {
                // The only toast of this scan without the error tone: the log was read, both lists
                // are empty and no folder notice exists.
                viewModel.showToast(
                    viewModel.text("Kernel log & 30d panic history clean: zero storage errors found.",
                                   "Çekirdek günlüğü ve 30 günlük panic geçmişi temiz: sıfır depolama hatası."),
                    false);
            }
        });
    });
}

// Replaces the panic fields that the kernel log scan also fills, but over a window the caller
// chooses, and leaves the kernel log fields alone.
void RedidIvuzuvViewModel::scanStoragePanics(std::int64_t withinDays) {
    // This flag is separate from isScanningKernelLogs, so a running kernel log scan does not hold
    // this one back.
    if (forensics_.isScanningPanics) return;
    forensics_.isScanningPanics = true;
    emit storageForensicsChanged();
    workers_.start([forensics = services_.forensics, withinDays, scheduler = &scheduler_,
                    weak = std::weak_ptr(lifetime_)] {
        auto panics = forensics->scanRecentStoragePanics(withinDays, StorageForensicsState::panicReportsKept);
        auto unread = forensics->unreadablePanicFolders();
        const bool anyPanicFolderRead = forensics->readsAnyPanicFolder();
        postTo(*scheduler, weak, [panics = std::move(panics), unread = std::move(unread), anyPanicFolderRead,
                                  withinDays](RedidIvuzuvViewModel& viewModel) {
            auto& state = viewModel.forensics_;
            state.storagePanicEvents = panics;
            // Stored even when reports were found, since a partial look can still find some.
            state.unreadPanicFolders = unread;
            state.noPanicFolderRead = !anyPanicFolderRead;
            state.hasScannedPanics = true;
            state.isScanningPanics = false;
            emit viewModel.storageForensicsChanged();
            const auto count = panics.size();
            const auto notReadEN = StoragePanicForensicsScanner::panicsNotReadEN(unread, anyPanicFolderRead);
            const auto notReadTR = StoragePanicForensicsScanner::panicsNotReadTR(unread, anyPanicFolderRead);
            if (count > 0) {
                auto en = fmt::format(
                    "WARNING: Found {} storage-related kernel panic report(s) in the last {} days!", count, withinDays);
                auto tr = fmt::format("UYARI: Son {} günde {} depolama kaynaklı kernel panic raporu bulundu!",
                                      withinDays, count);
                // What was found is not all there is where some folders could not be read.
                if (!notReadEN.empty()) {
                    // The notice is joined to the warning in one toast, as a second toast would
                    // replace the first. Two reports and one unread folder give the count, a
                    // space, then the notice.
                    en += " " + notReadEN;
                    tr += " " + notReadTR;
                }
                viewModel.showToast(viewModel.text(en, tr), true);
            } else if (!notReadEN.empty()) {
                // No "clean" for folders nobody could read.
                viewModel.showToast(viewModel.text(notReadEN, notReadTR), true);
            } else {
                // Names the days that were really asked for, and is reached only with no reports
                // and no unread folder.
                const auto en = fmt::format(
                    "Crash records clean: zero NVMe/APFS/USB storage kernel panics in the last {} days.", withinDays);
                const auto tr = fmt::format(
                    "Çökme kayıtları temiz: son {} günde NVMe/APFS/USB depolama kaynaklı kernel panic yok.", withinDays);
                viewModel.showToast(viewModel.text(en, tr), false);
            }
        });
    });
}

}  // namespace drevon::app
