#pragma once
// The text `drevon status` prints: a heading, a rule, then one block per drive with its identity,
// health, each telemetry section it has, its change since the baseline, its warnings and its first
// attribute rows.

#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"

namespace drevon::cli {

std::vector<std::string> statusHeadingLines(std::size_t driveCount);

// `note` is the drive's note, found by its stable drive key; `delta` its change since the baseline.
std::vector<std::string> statusDriveLines(const DriveDiagnosticReport& report, const std::optional<DriveUserNote>& note,
                                          const std::optional<DriveBaselineDelta>& delta);

}  // namespace drevon::cli
