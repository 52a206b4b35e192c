#pragma once
// What the surface tab's controls card shows: the mode texts in the interface language, the range label, the
// bounds and labels of the two range steppers, and the target field's placeholder.

#include <string>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// The mode's own texts: Turkish in Turkish, English in every other language.
std::string surfaceModeTitle(SurfaceScanMode mode, vyra::VyraLanguage language);
std::string surfaceModeSubtitle(SurfaceScanMode mode, vyra::VyraLanguage language);
std::string surfaceModeDuration(SurfaceScanMode mode, vyra::VyraLanguage language);

// "LBA Range: 0% → 100%".
std::string surfaceRangeLabel(double startPercent, double endPercent, vyra::VyraLanguage language);
// "Start 25%" / "End 100%", the value cut to a whole number.
std::string surfaceRangeStartLabel(double startPercent, vyra::VyraLanguage language);
std::string surfaceRangeEndLabel(double endPercent, vyra::VyraLanguage language);

struct SurfaceStepperBounds {
    double minimum = 0;
    double maximum = 0;
    bool operator==(const SurfaceStepperBounds&) const = default;
};

constexpr double surfaceRangeStep = 5;
// Worked out from the other end's current value, so the start stays at least one step below the end.
SurfaceStepperBounds surfaceRangeStartBounds(double endPercent);
SurfaceStepperBounds surfaceRangeEndBounds(double startPercent);

// "Backup SSD · /dev/sdb (disk4)" for a selected drive, named by `devicePath`; a prompt without one.
std::string surfaceTargetPlaceholder(const DriveDiagnosticReport* selectedDrive, const std::string& devicePath,
                                     vyra::VyraLanguage language);

}  // namespace drevon::app
