// Links, files handed over by the desktop and the menu bar's drive rows steer the studio to a tab, a drive or a
// scan target; they never start a scan. The audit link starts the full audit, which only reads.
#include <algorithm>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/IsolatedText.hpp"
#include "DrevonApp/ViewModels/LinkedScanTarget.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/ViewModels/SurfaceScanTargets.hpp"

namespace drevon::app {

// Turns requests from outside the studio window into a tab, a selected drive or a scan target. A
// link first asks for the window, then switches the tab, and only then applies the drive or path
// it carries, so a refused one still leaves the user on the right tab. Links and opened files
// share takeOutsideScanTarget, which checks the path before it changes any target state.
void RedidIvuzuvViewModel::handleURLCommand(const SmartURLCommand& command) {
    if (onOpenStudioRequested) onOpenStudioRequested();
    switch (command.kind()) {
        case SmartURLCommand::Kind::openHealth: {
            setActiveTab(DrevonTab::healthOverview);
            // A link without a disk ID only opens the tab and leaves the selection as it is.
            if (const auto diskID = command.diskID()) selectLinkedDrive(*diskID);
            break;
        }
        case SmartURLCommand::Kind::openSurface:
            setActiveTab(DrevonTab::surfaceScan);
            // Without a path the tab opens on the target that was set before.
            if (const auto path = command.path()) takeOutsideScanTarget(*path, HandedOverBy::link);
            break;
        case SmartURLCommand::Kind::openIntegrity:
            setActiveTab(DrevonTab::integrityAndStress);
            break;
        case SmartURLCommand::Kind::openHistory:
            setActiveTab(DrevonTab::historyAndReports);
            break;
        case SmartURLCommand::Kind::runAudit:
            setActiveTab(DrevonTab::historyAndReports);
            runFullSystemAudit();  // one at a time: a running audit is left to finish
            break;
        case SmartURLCommand::Kind::openSettings:
            setActiveTab(DrevonTab::settings);
            break;
    }
}

void RedidIvuzuvViewModel::selectLinkedDrive(const std::string& diskID) {
    // Before the first refresh is published the drive list cannot tell whether the machine has the
    // drive, so the ID is kept instead of being refused. A second link in that time replaces the
    // first.
    if (!lastRefreshedAt_) {
        linkedDriveAwaitingDrives_ = diskID;
        return;
    }
    linkedDriveAwaitingDrives_.reset();
    if (std::ranges::find(driveReports_, diskID, &DriveDiagnosticReport::id) != driveReports_.end()) {
        setSelectedDriveID(diskID);
        return;
    }
    const auto quoted = isolatedText(diskID);
    showToast(text(fmt::format("The link names a drive this machine does not have: {}", quoted),
                   fmt::format("Bağlantının adını verdiği disk bu makinede yok: {}", quoted)),
              true);
}

void RedidIvuzuvViewModel::openOutsideScanTarget(const std::string& path) {
    setActiveTab(DrevonTab::surfaceScan);
    takeOutsideScanTarget(path, HandedOverBy::openedFile);
}

void RedidIvuzuvViewModel::takeOutsideScanTarget(const std::string& path, HandedOverBy by) {
    // A refused path returns before anything is stored, so the earlier target, its origin and the
    // scan mode stay in use.
    if (!isAcceptableLinkedScanTarget(path)) {
        const auto quoted = isolatedText(path);
        // The origin only changes the wording; links and opened files pass the same check.
        showToast(by == HandedOverBy::link
                      ? text(fmt::format("The link's scan target is not a file, folder or disk image: {}", quoted),
                             fmt::format("Bağlantıdaki tarama hedefi bir dosya, klasör veya disk imajı değil: {}",
                                         quoted))
                      : text(fmt::format("The opened item is not a file, folder or disk image: {}", quoted),
                             fmt::format("Açılan öğe bir dosya, klasör veya disk imajı değil: {}", quoted)),
                  true);
        return;
    }
    // Path and origin are stored before the mode is set, so code that reacts to the mode already
    // finds the new target.
    surfaceCustomPath_ = path;
    surfaceTargetHandedOverBy_ = by;
    // The mode follows from the current mode and the new path, so it has to be worked out again
    // for each target handed over.
    setSurfaceScanMode(modeForHandedOverTarget(surfaceScanMode_, path));
    emit surfaceTargetChanged();
}

void RedidIvuzuvViewModel::openDriveFromMenuBar(const std::string& diskID) {
    setSelectedDriveID(diskID);
    setActiveTab(DrevonTab::healthOverview);
    // The window is asked for last, once drive and tab are set, and only if a handler was
    // installed.
    if (onOpenStudioRequested) onOpenStudioRequested();
}

}  // namespace drevon::app
