#pragma once
// A drive's health as a place of the studio shows it: the text drawn, what a pointer over it says, and the colour.
// A score that rests on nothing read is written as the estimate it is, in the colour of no grade, everywhere.

#include <optional>
#include <string>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

struct ShownHealth {
    std::string text;
    // The tooltip of a figure too small for its words; empty when the text says everything.
    std::string detail;
    vyra::VyraColor color;

    bool operator==(const ShownHealth&) const = default;
};

// "96%" ("%96" in Turkish), and "96% (estimate, nothing read)" for a score that rests on nothing read; none
// without a score.
std::optional<std::string> driveHealthText(const DriveDiagnosticReport& report, vyra::VyraLanguage language);

// "Health 96%" ("Sağlık %96"), with the estimate's words where they belong, in the colour of the shown grade;
// none without a score.
std::optional<ShownHealth> labelledDriveHealth(const DriveDiagnosticReport& report, vyra::VyraLanguage language);

// The drive's figure in a ring too small for words: "96", or "≈96" with the estimate's words as its detail;
// none without a score.
std::optional<ShownHealth> driveHealthRingFigure(const DriveDiagnosticReport& report, vyra::VyraLanguage language);

// The colour of the grade the drive is shown with (none for an estimate).
vyra::VyraColor driveGradeColor(const DriveDiagnosticReport& report);

}  // namespace drevon::app
