/*
 * Collects, for each named place in the studio, the health texts and colours it would show for the
 * current state of the view model. Every function here reads the view model, calls the
 * presentation code for its place and reduces the result to ShownHealth values; no widget is
 * involved. The table at the end pairs the functions with their names, so a caller can walk all
 * places alike. A new place needs a function and an entry in that table.
 */
#include "DrevonApp/Views/HealthFigurePlaces.hpp"

#include <fmt/format.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/AuditCardPresentation.hpp"
#include "DrevonApp/Views/BaselineWatchdogPresentation.hpp"
#include "DrevonApp/Views/FleetMatrixPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/MenuBarPopoverPresentation.hpp"
#include "DrevonApp/Views/SmartSidebarPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StoredHistoryPresentation.hpp"
#include "DrevonApp/Views/StudioHeaderPresentation.hpp"
#include "DrevonApp/Views/TrendChartPresentation.hpp"

namespace drevon::app {

namespace {

using Figures = std::vector<ShownHealth>;

// The chip has no separate detail, so that field stays empty; the colour is the one of its dot.
Figures headerChip(const RedidIvuzuvViewModel& viewModel) {
    const auto chip = studioHealthChip(viewModel);
    if (!chip) return {};
    return {{chip->healthText, {}, chip->dotColor}};
}

Figures sidebarRings(const RedidIvuzuvViewModel& viewModel) {
    Figures figures;
    for (const auto& item : sidebarDriveItems(viewModel)) {
        // A drive without a ring figure still counts: it is listed with empty text and its grade
        // colour, so the list keeps one entry per drive.
        figures.push_back(item.ring.value_or(ShownHealth{{}, {}, item.gradeColor}));
    }
    return figures;
}

// The sidebar's active-drive card and the strip above every tab, both in the colour of the drive's grade.
Figures activeDrive(const RedidIvuzuvViewModel& viewModel) {
    const auto* drive = viewModel.selectedDrive();
    if (!drive) return {};
    // Without a labelled health the colour is still reported, with empty text, because the grade
    // colour is shown either way.
    return {labelledDriveHealth(*drive, viewModel.language()).value_or(ShownHealth{{}, {}, driveGradeColor(*drive)})};
}

Figures heroRing(const RedidIvuzuvViewModel& viewModel) {
    const auto* drive = viewModel.selectedDrive();
    if (!drive) return {};
    const auto labels = heroHealthLabels(*drive, viewModel.language());
    // The ring's centre, its caption and the grade badge are three texts on screen; they are
    // joined here into one figure, as they share one tint.
    return {{fmt::format("{} {} {}", healthRingCentreText(drive->healthScore), labels.ringCaption, labels.grade), {},
             SmartVisualStyle::color(labels.tint)}};
}

Figures popoverRows(const RedidIvuzuvViewModel& viewModel) {
    Figures figures;
    for (const auto& row : popoverDriveRows(viewModel)) {
        // The two texts are joined without a separator, so whatever the row carries of either ends
        // up in the figure.
        figures.push_back({row.scoreText + row.triageText, row.scoreDetail, row.gradeColor});
    }
    return figures;
}

Figures fleetMatrix(const RedidIvuzuvViewModel& viewModel) {
    Figures figures;
    for (const auto& report : viewModel.driveReports()) {
        const auto row = fleetMatrixRow(report, viewModel.shownDevicePath(report.id), viewModel.language());
        figures.push_back({row.health.text, row.health.detail, row.health.color});
    }
    return figures;
}

Figures historyRows(const RedidIvuzuvViewModel& viewModel) {
    Figures figures;
    for (const auto& snapshot : shownHealthSnapshots(viewModel.historySnapshots())) {
        const auto row = healthHistoryRow(snapshot, viewModel.shownDevicePath(snapshot.diskID));
        // A row without health adds nothing, so there can be fewer figures than snapshots.
        if (row.health) figures.push_back({row.health->text, {}, row.health->color});
    }
    return figures;
}

// Each health point the chart draws, and the change under it.
Figures trendChart(const RedidIvuzuvViewModel& viewModel) {
    Figures figures;
    for (const auto& snapshot : chartedSnapshots(selectedDriveHistory(viewModel))) {
        // Points without a score are left out rather than counted as zero.
        if (snapshot.healthScore) {
            figures.push_back({fmt::format("{}%", *snapshot.healthScore), {}, SmartVisualStyle::accent()});
        }
    }
    // The change comes last, after the points, and only when the view model has a delta.
    if (const auto delta = viewModel.selectedDriveTrendDelta()) {
        const auto* drive = viewModel.selectedDrive();
        // With no drive selected, both flags are passed as true: the sector count and the score
        // are then treated as available.
        const auto change = trendChangeRow(*delta, drive == nullptr || drive->hasSectorCount(),
                                           drive == nullptr || drive->measuredHealthScore().has_value(),
                                           viewModel.language());
        figures.push_back({change.health.text, {}, change.health.color});
    }
    return figures;
}

Figures watchdog(const RedidIvuzuvViewModel& viewModel) {
    const auto delta = viewModel.selectedDriveBaselineDelta();
    if (!delta) return {};
    // The selection may be null here, so the pointer is handed on without being dereferenced.
    const auto look = baselineWatchdogLook(*delta, watchdogCountersRead(viewModel.selectedDrive()),
                                           viewModel.language());
    // Two figures for one drive: the health change and the title of the verdict, each with its own
    // colour.
    return {{look.health.text, {}, look.health.color}, {look.title, {}, look.tint}};
}

Figures auditGrade(const RedidIvuzuvViewModel& viewModel) {
    const auto& report = viewModel.systemAuditReport();
    // No audit report yet means no grade, hence no figure.
    if (!report) return {};
    return {{AuditCardPresentation::badgeLetter(*report) + " " +
                 AuditCardPresentation::badgeScoreText(*report, viewModel.language()),
             {}, AuditCardPresentation::badgeColor(*report)}};
}

}  // namespace

// Built on the first call and kept for the rest of the run, so the reference stays valid. It
// stores functions, not results: each call of `figures` reads the view model afresh.
const std::vector<HealthFigurePlace>& healthFigurePlaces() {
    static const std::vector<HealthFigurePlace> places{
        {"header chip", headerChip},
        {"sidebar drive rings", sidebarRings},
        {"active drive", activeDrive},
        {"health ring", heroRing},
        {"menu-bar popover", popoverRows},
        {"fleet matrix", fleetMatrix},
        {"health history", historyRows},
        {"trend chart", trendChart},
        {"degradation watchdog", watchdog},
        {"full audit grade", auditGrade},
    };
    return places;
}

}  // namespace drevon::app
