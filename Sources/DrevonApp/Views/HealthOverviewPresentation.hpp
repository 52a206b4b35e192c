#pragma once
// What the health overview tab shows: its state, which of its sections appear for a drive, and the texts of the
// hero header (labels, ring, chips, identity line and which drive actions are offered).

#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

enum class HealthOverviewState { loadingSkeleton, dashboard, empty };

// A refresh that runs while reports exist keeps the dashboard on screen.
HealthOverviewState healthOverviewState(bool isLoadingDrives, bool hasReports);

bool showsEjectBlockers(const DriveDiagnosticReport& report, const std::optional<std::string>& ejectBlockerDriveID);
bool showsUsbBridgeGuidance(const DriveDiagnosticReport& report);
// Only external data disks may be ejected: not internal ones, images, virtual containers or the boot disk.
bool showsEjectActions(const ferrow::PhysicalDiskInfo& disk);

enum class HeroSecondAction { none, rescueData, verifyVolume };
HeroSecondAction heroSecondAction(const DriveDiagnosticReport& report);

// The enumerations' own labels: Turkish ones in Turkish, English ones in every other language.
std::string gradeLabel(DriveHealthGrade grade, vyra::VyraLanguage language);
std::string mediumKindLabel(DriveMediumKind kind, vyra::VyraLanguage language);
std::string dataSourceLabel(SmartTelemetrySource source, vyra::VyraLanguage language);

// The share of the ring the score fills (0 to 1); none without a score, when the ring shows "SAT" instead.
std::optional<double> healthRingFraction(const std::optional<std::int64_t>& score);
std::string healthRingCentreText(const std::optional<std::int64_t>& score);

// The hero header's grade badge and ring caption, and the grade whose colour tints them: a score that rests on
// nothing read is an estimate, shown without a grade or its colour.
struct HeroHealthLabels {
    std::string grade;
    std::string ringCaption;
    DriveHealthGrade tint = DriveHealthGrade::unknown;
};
HeroHealthLabels heroHealthLabels(const DriveDiagnosticReport& report, vyra::VyraLanguage language);

struct HeroChip {
    std::string symbol;
    std::string text;
};
// `devicePath` names the drive as the studio does ("/dev/vda (disk0)").
std::vector<HeroChip> heroChips(const DriveDiagnosticReport& report, const std::string& devicePath,
                               vyra::VyraLanguage language);

struct HeroIdentityText {
    std::string text;
    bool inAccent = false;
};
// Firmware, serial and TRIM state, each only when known.
std::vector<HeroIdentityText> heroIdentityTexts(const DriveDiagnosticReport& report);

}  // namespace drevon::app
