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
    // What a pointer over the cell says where the cell has no room for it ("96% (estimate, nothing read)").
    std::string detail = {};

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

// `devicePath` names the drive as the studio does ("/dev/vda (disk0)").
FleetMatrixRow fleetMatrixRow(const DriveDiagnosticReport& report, const std::string& devicePath,
                              vyra::VyraLanguage language);
// The medium in Turkish for Turkish, in English for every other language.
std::string_view mediumText(DriveMediumKind kind, vyra::VyraLanguage language);

}  // namespace drevon::app
