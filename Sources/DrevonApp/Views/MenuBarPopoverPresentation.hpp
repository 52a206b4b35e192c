#pragma once
// What the menu bar's popover shows of each drive: up to six rows in the order of the drive reports, each with
// its name and label, device line with a short triage tag, score and temperature in their colours, and whether
// the drive may be ejected from there.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

inline constexpr std::size_t popoverMaxDriveRows = 6;
inline constexpr double popoverDriveListMaxHeight = 205;

struct PopoverDriveRow {
    std::string diskID;
    std::string name;
    // "· " and the user's label; none without a label.
    std::optional<std::string> labelText;
    // The detail line, "/dev/disk4", " · 500.1 GB" and " · 4/4 Healthy": the device path gives way, the capacity
    // and the tag never.
    std::string devicePath;
    std::string capacityText;
    std::string triageText;
    // A fault domain was found: the detail line is drawn orange.
    bool detailIsAlert = false;
    // "87%", "≈96%" for an estimate, or "SAT" without a score.
    std::string scoreText;
    // The estimate's words ("96% (estimate, nothing read)"), for a pointer over the score; else empty.
    std::string scoreDetail;
    vyra::VyraColor gradeColor;
    std::optional<std::string> temperatureText;
    vyra::VyraColor temperatureColor;
    // Internal disks, disk images, virtual containers and the boot disk are never offered for ejecting.
    bool canEject = false;
    std::string ejectTooltip;
};

std::string menuTriageShortTag(const std::optional<FaultDomainKind>& primaryCauseDomain, vyra::VyraLanguage language);
// The tag of a drive's quick triage: its fault domain's, or with none found "4/4 Healthy" only when every pillar
// had evidence ("2/4 Healthy, 2 not read", "Not read" otherwise).
std::string menuTriageShortTag(const DriveFaultIsolationReport& triage, vyra::VyraLanguage language);
std::vector<PopoverDriveRow> popoverDriveRows(const RedidIvuzuvViewModel& viewModel);
// The platform's standard orange of an alerting detail line.
vyra::VyraColor popoverAlertOrange();

}  // namespace drevon::app
