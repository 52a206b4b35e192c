// Links, files handed over by the desktop and the menu bar's drive rows steer the studio to a tab, a drive or a
// scan target; they never start work.
#include <algorithm>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/IsolatedText.hpp"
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
        case SmartURLCommand::Kind::openSurface:
            setActiveTab(DrevonTab::surfaceScan);
            if (const auto path = command.path()) takeOutsideScanTarget(*path);
            break;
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

void RedidIvuzuvViewModel::openOutsideScanTarget(const std::string& path) {
    setActiveTab(DrevonTab::surfaceScan);
    takeOutsideScanTarget(path);
}

void RedidIvuzuvViewModel::takeOutsideScanTarget(const std::string& path) {
    if (!isAcceptableLinkedScanTarget(path)) {
        const auto quoted = isolatedText(path);
        showToast(text(fmt::format("The link's scan target is not a file, folder or disk image: {}", quoted),
                       fmt::format("Bağlantıdaki tarama hedefi bir dosya, klasör veya disk imajı değil: {}", quoted)),
                  true);
        return;
    }
    surfaceCustomPath_ = path;
    surfaceCustomPathFromLink_ = true;
    emit surfaceTargetChanged();
}

void RedidIvuzuvViewModel::openDriveFromMenuBar(const std::string& diskID) {
    setSelectedDriveID(diskID);
    setActiveTab(DrevonTab::healthOverview);
    if (onOpenStudioRequested) onOpenStudioRequested();
}

}  // namespace drevon::app
