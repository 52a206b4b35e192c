#pragma once
// The inspection every drive command starts from, always with the same fixed settings: the
// application's saved settings are never read by the tool.

#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon::cli {

// 55 °C warning, 68 °C critical, health threshold 80.
SmartMonitorSettings inspectionSettings();

// Every physical drive in the engine's order; with a target, only the drive whose identifier equals
// it once normalised (none when nothing matches).
std::vector<DriveDiagnosticReport> inspectDrives(const std::optional<std::string>& target = std::nullopt);

}  // namespace drevon::cli
