/*
 * Works out the values the sidebar displays from the view model: the drive cards, the navigation
 * entries with their badges, the list's height and the card borders. The builders keep nothing
 * between calls, so their results are snapshots that must be built again after a change. Only
 * pickSidebarDrive writes to the view model.
 */
#include "DrevonApp/Views/SmartSidebarPresentation.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TemperatureTint.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

constexpr vyra::VyraColor alertRed{0.96, 0.26, 0.29, 1};

struct EntryText {
    DrevonTab tab;
    const char* en;
    const char* tr;
    const char* symbol;
};

// The sidebar's entries come out in this order. A new tab needs a row here to be listed and a case
// in badgeOf to carry a badge.
constexpr EntryText entryTexts[] = {
    {DrevonTab::healthOverview, "Health & S.M.A.R.T.", "Sağlık & S.M.A.R.T.", "heart.text.square.fill"},
    {DrevonTab::surfaceScan, "Bad-Sector Surface", "Bozuk Sektör Yüzey", "square.grid.3x3.topleft.filled"},
    {DrevonTab::integrityAndStress, "First-Aid & Speed", "İlk Yardım & Hız/Isı", "gauge.with.dots.needle.67percent"},
    {DrevonTab::historyAndReports, "History & Reports", "Geçmiş & Raporlar", "chart.xyaxis.line"},
    {DrevonTab::settings, "Alerts & Settings", "Uyarılar & Ayarlar", "slider.horizontal.3"},
};

// No text means no badge; the colour is filled in either way.
struct Badge {
    std::optional<std::string> text;
    vyra::VyraColor color;
};

// Zero and negative counts give no badge, so an entry does not show "0".
std::optional<std::string> countBadge(std::int64_t count) {
    return count >= 1 ? std::optional(fmt::format("{}", count)) : std::nullopt;
}

// A number counts things found or stored, while "…" marks work in progress. The colour goes with
// the tab and, for the surface scan, with which of the two is shown.
Badge badgeOf(DrevonTab tab, const RedidIvuzuvViewModel& viewModel) {
    const auto& accent = SmartVisualStyle::accent();
    switch (tab) {
        case DrevonTab::healthOverview: return {countBadge(viewModel.totalCriticalAlertCount()), alertRed};
        case DrevonTab::surfaceScan: {
            // Tested before the summary, so a running scan shows "…" in place of any bad-block
            // count.
            if (viewModel.isSurfaceScanning()) return {"…", accent};
            const auto& summary = viewModel.surfaceSummary();
            // A missing summary and one without bad blocks look the same: no badge.
            return {summary ? countBadge(summary->badBlockCount) : std::nullopt, alertRed};
        }
        case DrevonTab::integrityAndStress:
            return {viewModel.hasActiveIntegrityTabWork() ? std::optional<std::string>("…") : std::nullopt, accent};
        case DrevonTab::historyAndReports:
            return {countBadge(static_cast<std::int64_t>(viewModel.historySnapshots().size())),
                    SmartVisualStyle::secondaryAccent()};
        // Leaves for the return below, which gives no badge. Without a default label, compilers
        // can warn when a new tab has no case.
        case DrevonTab::settings: break;
    }
    return {std::nullopt, accent};
}

}  // namespace

// Each report takes 58 points plus 12 for the whole list, up to 260: one report gives 70, four
// give 244, and five would need 302 and are held at 260. An empty list has a fixed height instead
// of the 12 the formula would give.
double sidebarDriveListHeight(std::size_t reportCount) {
    if (reportCount == 0) return 186;
    return std::min(static_cast<double>(reportCount) * 58 + 12, 260.0);
}

// Once there are reports, loading again leaves them showing instead of placeholders.
bool sidebarShowsPlaceholders(const RedidIvuzuvViewModel& viewModel) {
    return viewModel.isLoadingDrives() && viewModel.driveReports().empty();
}

// Selection is tested first, so a selected drive at critical risk gets the accent border and not
// the red one.
vyra::VyraColor sidebarCardBorder(bool isSelected, bool hasCriticalRisk) {
    if (isSelected) {
        // A copy, so the opacity set next does not reach the shared accent colour.
        auto accent = SmartVisualStyle::accent();
        accent.opacity = 0.55;
        return accent;
    }
    // The platform's standard red.
    if (hasCriticalRisk) return {1.0, 0.23, 0.19, 0.5};
    return vyra::VyraColor::white(0.07);
}

// Gives one card per report, in the view model's order.
std::vector<SidebarDriveItem> sidebarDriveItems(const RedidIvuzuvViewModel& viewModel) {
    const auto* selected = viewModel.selectedDrive();
    const auto& settings = viewModel.settings();
    std::vector<SidebarDriveItem> cards;
    for (const auto& report : viewModel.driveReports()) {
        // With no drive selected the pointer is null and no card is marked.
        const bool isSelected = selected && selected->id == report.id;
        const auto note = viewModel.userNote(report);
        SidebarDriveItem card{
            .diskID = report.id,
            .name = report.displayName(),
            .label = note && !note->customLabel.empty() ? std::optional(note->customLabel) : std::nullopt,
            .devicePath = viewModel.shownDevicePath(report.id),
            .sizeText = "· " + vyra::VyraByteFormatter::format(report.physicalDisk.sizeBytes),
            .temperatureText = std::nullopt,
            .temperatureColor = SmartVisualStyle::accent(),
            .gradeColor = driveGradeColor(report),
            .score = report.healthScore,
            .ring = driveHealthRingFigure(report, viewModel.language()),
            .isInternal = report.physicalDisk.isInternal,
            .isSelected = isSelected,
            .fillOpacity = isSelected ? 0.10 : 0.035,
            .borderColor = sidebarCardBorder(isSelected, report.hasCriticalRisk()),
        };
        // Without a reading the card keeps no temperature text and the accent colour set above.
        // The tint depends on the user's warning and critical limits, so a change of settings also
        // calls for new cards.
        if (report.temperatureCelsius) {
            card.temperatureText = fmt::format("{}°C", *report.temperatureCelsius);
            card.temperatureColor = temperatureTint(*report.temperatureCelsius, settings.tempWarningCelsius,
                                                    settings.tempCriticalCelsius);
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<SidebarNavEntry> sidebarNavEntries(const RedidIvuzuvViewModel& viewModel) {
    const auto language = viewModel.language();
    std::vector<SidebarNavEntry> entries;
    for (const auto& entry : entryTexts) {
        // Not const, so that its text can be moved into the entry.
        auto badge = badgeOf(entry.tab, viewModel);
        entries.push_back({
            .tab = entry.tab,
            .title = vyra::vyraText(entry.en, entry.tr, std::nullopt, language),
            .symbol = entry.symbol,
            .badge = std::move(badge.text),
            .badgeColor = badge.color,
            .isSelected = viewModel.activeTab() == entry.tab,
        });
    }
    return entries;
}

// The selection comes first because the recommended mode is worked out for the selected drive.
// Picking a drive on the settings tab leads to the health overview; on any other tab the user
// stays where they are.
void pickSidebarDrive(RedidIvuzuvViewModel& viewModel, const std::string& diskID) {
    viewModel.setSelectedDriveID(diskID);
    viewModel.updateRecommendedSurfaceModeForSelectedDrive();
    if (viewModel.activeTab() == DrevonTab::settings) viewModel.setActiveTab(DrevonTab::healthOverview);
}

}  // namespace drevon::app
