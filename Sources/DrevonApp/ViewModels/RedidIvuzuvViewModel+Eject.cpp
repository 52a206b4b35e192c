// Safe eject of external drives, the apps that keep a drive from ejecting, and the heaviest disk writers.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/IsolatedText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/VolumeEjectBlockerInspector.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::app {

namespace {

// Ejects a drive on a worker and, when that fails, looks for the processes that hold its volumes
// open. The eject's outcome comes back to the main thread, where a failure starts
// inspectEjectBlockers; that runs a second worker, whose result goes to publishBlockers. The drive
// id stored with the blocker list ties a late result to the drive it was asked for, and a busy
// flag allows one inspection at a time. Workers hold copies and a weak reference to the view
// model's lifetime, never the view model itself. The disk writers are read the same way, apart
// from the eject.
constexpr const char* diskUtility = "/usr/sbin/diskutil";

// The mount points worth asking about: "/" is never ejected and everything is open on it.
std::vector<std::string> ejectableMountPoints(const DriveDiagnosticReport& report) {
    std::vector<std::string> mountPoints;
    // Volumes without a mount point, or with an empty one, are passed over. From "/", "" and
    // "/mnt/usb" only "/mnt/usb" remains.
    for (const auto& volume : report.physicalDisk.volumes) {
        if (volume.mountPoint && !volume.mountPoint->empty() && *volume.mountPoint != "/") {
            mountPoints.push_back(*volume.mountPoint);
        }
    }
    return mountPoints;
}

}  // namespace

void RedidIvuzuvViewModel::safeEjectSelectedDrive() {
    const auto* drive = selectedDrive();
    if (!drive) return;
    safeEjectDrive(drive->id, drive->displayName());
}

void RedidIvuzuvViewModel::safeEjectDrive(const std::string& diskID, const std::string& name) {
    const auto found = std::ranges::find(driveReports_, diskID, &DriveDiagnosticReport::id);
    // The report is copied because the drive list may be replaced while the worker runs; a pointer
    // into it could dangle by the time the blockers are looked for.
    const auto report = found == driveReports_.end() ? std::nullopt : std::optional(*found);
    // A known drive that is not an external physical one is left alone, without a toast.
    if (report && !report->physicalDisk.isExternalPhysical()) return;
    workers_.start([tools = services_.tools, diskID, name, report, scheduler = &scheduler_,
                    weak = std::weak_ptr(lifetime_)] {
        bool ejected = false;
        std::string detail;
        try {
            const auto result = tools->run(host::toolPath(diskUtility), {"eject", "/dev/" + diskID});
            // The exit code alone decides. The tool's error output is read only on failure, to be
            // shown at the end of the toast.
            ejected = result.exitCode == 0;
            if (!ejected) detail = host::trimmingWhitespaceAndNewlines(result.stderrString());
        } catch (const std::exception&) {
            // Not started: a failure with nothing to tell.
        }
        postTo(*scheduler, weak, [=](RedidIvuzuvViewModel& viewModel) {
            const auto quoted = isolatedText(name);
            if (ejected) {
                // A list that belongs to another drive stays open; only the ejected drive's own
                // blockers have lost their meaning.
                if (viewModel.ejectBlockerDriveID_ == diskID) viewModel.clearEjectBlockers();
                viewModel.showToast(viewModel.text(fmt::format("Safely ejected {}.", quoted),
                                                   fmt::format("{} güvenle çıkarıldı.", quoted)),
                                    false);
                viewModel.refreshAllDrives();
                return;
            }
            viewModel.showToast(
                viewModel.text(
                    fmt::format("Could not eject {} — scanning which apps are holding open files… {}", quoted, detail),
                    fmt::format("{} çıkarılamadı — diski kilitleyen uygulamalar taranıyor… {}", quoted, detail)),
                true);
            // The scan needs the report's mount points, so a drive that had no report gets the
            // toast alone.
            if (report) viewModel.inspectEjectBlockers(*report);
        });
    });
}

void RedidIvuzuvViewModel::inspectEjectBlockers(const DriveDiagnosticReport& report) {
    auto mountPoints = ejectableMountPoints(report);
    const auto name = report.displayName();
    if (mountPoints.empty()) {
        // Settled at once, even while another drive's scan is running: the id now differs from
        // that scan's, so publishBlockers will not put its processes under this drive.
        ejectBlockerDriveID_ = report.id;
        ejectBlockerProcesses_.clear();
        emit ejectBlockersChanged();
        const auto quoted = isolatedText(name);
        showToast(text(fmt::format("No mounted external volume paths found on {}.", quoted),
                       fmt::format("{} üzerinde bağlı harici birim yolu bulunamadı.", quoted)),
                  false);
        return;
    }
    // A second request during a scan is dropped without a word. publishBlockers lowers the flag
    // again.
    if (isInspectingBlockers_) return;
    isInspectingBlockers_ = true;
    // Set before the worker starts, since publishBlockers compares this id with the one the scan
    // carries.
    ejectBlockerDriveID_ = report.id;
    emit ejectBlockersChanged();
    workers_.start([tools = services_.tools, mountPoints = std::move(mountPoints), driveID = report.id, name,
                    scheduler = &scheduler_, weak = std::weak_ptr(lifetime_)] {
        auto inspection = VolumeEjectBlockerInspector(tools).inspectBlockers(mountPoints);
        postTo(*scheduler, weak, [driveID, name, inspection = std::move(inspection)](RedidIvuzuvViewModel& viewModel) {
            viewModel.publishBlockers(driveID, name, inspection);
        });
    });
}

void RedidIvuzuvViewModel::publishBlockers(const std::string& driveID, const std::string& name,
                                           VolumeBlockerInspection inspection) {
    // The program the studio was started from holds the volume as any other process does: it is listed with them.
    auto& blockers = inspection.blockers;
    blockers.insert(blockers.end(), inspection.launchers.begin(), inspection.launchers.end());
    // Counted before the list is moved away, because the toast needs the number even then. Only
    // the blockers are moved; the failures and the completeness are still read below.
    const auto count = blockers.size();
    // The list stays with the drive it was asked for: one that was closed or replaced by another drive's meanwhile
    // does not get these processes.
    if (ejectBlockerDriveID_ == driveID) ejectBlockerProcesses_ = std::move(inspection.blockers);
    // Lowered even when the list was not kept, or no further inspection could start.
    isInspectingBlockers_ = false;
    emit ejectBlockersChanged();
    const auto quoted = isolatedText(name);
    // The order of the cases matters: processes found outrank an incomplete look, which outranks
    // one limited to the user's own processes. The last message is reached only when nothing was
    // found, the look was complete and every user was seen.
    if (count > 0) {
        showToast(text(fmt::format("{} app(s) are holding open files on {}!", count, quoted),
                       fmt::format("{} üzerinde {} uygulama açık dosya tutuyor!", quoted, count)),
                  true);
    } else if (!inspection.isComplete()) {
        // A volume that could not be looked at may well be held open.
        showToast(inspection.failures.front().localizedDescription(), true);
    } else if (!inspection.seesEveryUser) {
        showToast(text(fmt::format("None of your apps are locking {}; other users' apps can only be checked with "
                                   "administrator rights.",
                                   quoted),
                       fmt::format("{} diskini kilitleyen uygulamanız yok; diğer kullanıcıların uygulamaları yalnızca "
                                   "yönetici yetkisiyle denetlenebilir.",
                                   quoted)),
                  false);
    } else {
        showToast(text(fmt::format("No user apps are locking {} — safe to eject.", quoted),
                       fmt::format("{} diskini kilitleyen açık uygulama bulunamadı — güvenle çıkarılabilir.", quoted)),
                  false);
    }
}

void RedidIvuzuvViewModel::clearEjectBlockers() {
    ejectBlockerProcesses_.clear();
    // Dropping the id also turns away the list of a scan still under way. The busy flag is left as
    // it is, so a new scan has to wait until that one has reported.
    ejectBlockerDriveID_.reset();
    emit ejectBlockersChanged();
}

void RedidIvuzuvViewModel::refreshDiskWriters() {
    workers_.start([writers = services_.processIOInspector, scheduler = &scheduler_, weak = std::weak_ptr(lifetime_)] {
        // Both questions use the same minimum, so the writers listed and the writes reported as
        // discarded are measured by one threshold.
        auto top = writers->topDiskWriters(topWriterCount, topWriterMinimumBytes);
        auto discarded = writers->othersWritesDiscarded(topWriterMinimumBytes);
        const bool ownOnly = !writers->seesEveryUser();
        postTo(*scheduler, weak, [top = std::move(top), discarded = std::move(discarded),
                                  ownOnly](RedidIvuzuvViewModel& viewModel) {
            // The three values are stored in one turn before a single signal, so a reader never
            // sees the writers of one reading with the limits of another.
            viewModel.topDiskWriters_ = top;
            viewModel.othersWritesDiscarded_ = discarded;
            viewModel.diskWritersOwnProcessesOnly_ = ownOnly;
            emit viewModel.drivesChanged();
        });
    });
}

}  // namespace drevon::app
