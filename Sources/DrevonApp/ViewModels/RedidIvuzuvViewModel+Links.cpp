// Links and the menu bar's drive rows steer the studio to a tab and a drive; they never start work.
#include <algorithm>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/LinkedScanTarget.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

void RedidIvuzuvViewModel::handleURLCommand(const SmartURLCommand& command) {
    if (onOpenStudioRequested) onOpenStudioRequested();
    switch (command.kind()) {
        case SmartURLCommand::Kind::openHealth: {
            setActiveTab(DrevonTab::healthOverview);
            const auto diskID = command.diskID();
            const bool known =
                diskID && std::ranges::find(driveReports_, *diskID, &DriveDiagnosticReport::id) != driveReports_.end();
            if (known) setSelectedDriveID(diskID);
            break;
        }
        case SmartURLCommand::Kind::openSurface: {
            setActiveTab(DrevonTab::surfaceScan);
            const auto path = command.path();
            if (!path) break;
            if (!isAcceptableLinkedScanTarget(*path)) {
                showToast(text(fmt::format("The link's scan target is not a file, folder or disk image: {}", *path),
                               fmt::format("Bağlantıdaki tarama hedefi bir dosya, klasör veya disk imajı değil: {}",
                                           *path)),
                          true);
                break;
            }
            surfaceCustomPath_ = *path;
            surfaceCustomPathFromLink_ = true;
            emit surfaceTargetChanged();
            break;
        }
        case SmartURLCommand::Kind::openIntegrity:
            setActiveTab(DrevonTab::integrityAndStress);
            break;
        case SmartURLCommand::Kind::openHistory:
        case SmartURLCommand::Kind::runAudit:  // the audit is the user's to start from there
            setActiveTab(DrevonTab::historyAndReports);
            break;
        case SmartURLCommand::Kind::openSettings:
            setActiveTab(DrevonTab::settings);
            break;
    }
}

void RedidIvuzuvViewModel::openDriveFromMenuBar(const std::string& diskID) {
    setSelectedDriveID(diskID);
    setActiveTab(DrevonTab::healthOverview);
    if (onOpenStudioRequested) onOpenStudioRequested();
}

}  // namespace drevon::app
