#pragma once
// One line of the attached-drive matrix: every cell's text and colour, worked out from a drive report.

#include <string>
#include <string_view>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

struct FleetMatrixCell {
    std::string text;
    vyra::VyraColor color;

    bool operator==(const FleetMatrixCell&) const = default;
};

struct FleetMatrixRow {
    vyra::VyraColor gradeColor;
    std::string name;        // the NVMe model name, else the disk's title
    std::string deviceLine;  // device, size and medium
    FleetMatrixCell health;
    FleetMatrixCell temperature;
    FleetMatrixCell readLatency;
    FleetMatrixCell kernelErrors;
    FleetMatrixCell busOrLink;
};

FleetMatrixRow fleetMatrixRow(const DriveDiagnosticReport& report, vyra::VyraLanguage language);
// The medium in Turkish for Turkish, in English for every other language.
std::string_view mediumText(DriveMediumKind kind, vyra::VyraLanguage language);

}  // namespace drevon::app
