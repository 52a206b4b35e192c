/*
 * Turns the view model's drive reports into plain rows of texts, colours and flags that the
 * popover can draw without asking further. Each report gets one quick triage, whose result feeds
 * both the short tag and the alert flag, so the two cannot disagree. The texts are made in the
 * language of the moment, and rows must be built again when it changes.
 */
#include "DrevonApp/Views/MenuBarPopoverPresentation.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ShownHealth.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TemperatureTint.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

struct TriageTag {
    const char* en;
    const char* tr;
};

// The "4/4" is fixed text and not a count, so a caller without a domain must first make sure that
// every pillar was judged.
TriageTag triageTag(const std::optional<FaultDomainKind>& domain) {
    if (!domain) return {"4/4 Healthy", "4/4 Sağlıklı"};
    switch (*domain) {
        case FaultDomainKind::mediaSurface: return {"Media Risk!", "Medya Riski!"};
        case FaultDomainKind::cableBusPower: return {"USB/Power Alert", "USB/Güç Uyarısı"};
        case FaultDomainKind::thermalEndurance: return {"Thermal/Space", "Isı/Boş Alan"};
        // Leaves the switch for the return below it, which also covers a value outside the listed
        // ones, so every path returns a tag.
        case FaultDomainKind::filesystemAPFS: break;
    }
    return {"FS/APFS Alert", "Dosya Sis. Uyarısı"};
}

}  // namespace

std::string menuTriageShortTag(const std::optional<FaultDomainKind>& primaryCauseDomain, vyra::VyraLanguage language) {
    const auto tag = triageTag(primaryCauseDomain);
    return vyra::vyraText(tag.en, tag.tr, std::nullopt, language);
}

std::string menuTriageShortTag(const DriveFaultIsolationReport& triage, vyra::VyraLanguage language) {
    const auto total = triage.pillars.size();
    // Counts the pillars that had evidence, whatever their verdict. With 3 of 4 and no fault
    // domain the tag becomes "3/4 Healthy, 1 not read".
    const auto judged = static_cast<std::size_t>(
        std::count_if(triage.pillars.begin(), triage.pillars.end(), [](const FaultPillarVerdict& pillar) {
            return pillar.hadEvidence;
        }));
    // No fault found where nothing was looked at is no "4/4 Healthy": the pillars without evidence are named.
    if (triage.primaryCauseDomain || judged == total) return menuTriageShortTag(triage.primaryCauseDomain, language);
    if (judged == 0) return vyra::vyraText("Not read", "Okunmadı", std::nullopt, language);
    return vyra::vyraText(fmt::format("{}/{} Healthy, {} not read", judged, total, total - judged),
                          fmt::format("{}/{} Sağlıklı, {} okunmadı", judged, total, total - judged), std::nullopt,
                          language);
}

vyra::VyraColor popoverAlertOrange() { return {1.0, 0.58, 0.0, 1}; }

std::vector<PopoverDriveRow> popoverDriveRows(const RedidIvuzuvViewModel& viewModel) {
    const auto language = viewModel.language();
    std::vector<PopoverDriveRow> rows;
    for (const auto& report : viewModel.driveReports()) {
        // Tested before the triage, so no work is spent on reports beyond the limit.
        if (rows.size() == popoverMaxDriveRows) break;
        const auto triage = viewModel.quickTriageSummary(report);
        const auto domain = triage.primaryCauseDomain;
        const auto ring = driveHealthRingFigure(report, language);
        const auto note = viewModel.userNote(report);
        const auto name = report.displayName();
        // Designated initialisers must keep the order in which the struct declares its fields.
        // Capacity and tag start with " · " because the row sets them without spacing; the label
        // starts with "· " only, as the layout puts a gap before it.
        PopoverDriveRow row{
            .diskID = report.id,
            .name = name,
            .labelText = note && !note->customLabel.empty() ? std::optional("· " + note->customLabel) : std::nullopt,
            .devicePath = viewModel.shownDevicePath(report.id),
            .capacityText = " · " + vyra::VyraByteFormatter::format(report.physicalDisk.sizeBytes),
            .triageText = " · " + menuTriageShortTag(triage, language),
            .detailIsAlert = domain.has_value(),
            .scoreText = ring ? ring->text + "%" : "SAT",
            .scoreDetail = ring ? ring->detail : std::string(),
            .gradeColor = driveGradeColor(report),
            .temperatureText = std::nullopt,
            .temperatureColor = SmartVisualStyle::accent(),
            .canEject = report.physicalDisk.isExternalPhysical(),
            .ejectTooltip = vyra::vyraText("Safely Eject " + name, name + " Güvenle Çıkar", std::nullopt, language),
        };
        // Without a reading the text stays empty and the row draws no temperature, so the accent
        // colour set above goes unused.
        if (report.temperatureCelsius) {
            row.temperatureText = fmt::format("{}°C", *report.temperatureCelsius);
            row.temperatureColor =
                temperatureTint(*report.temperatureCelsius, popoverWarningCelsius, popoverCriticalCelsius);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace drevon::app
