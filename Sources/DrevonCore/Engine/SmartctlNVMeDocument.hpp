#pragma once
// smartctl's reading of an NVMe drive. Its SMART / Health log section names the fields of log page
// 02h one for one, so it becomes the same health record a log read from the controller gives and is
// scored by the same NVMe rules.

#include <optional>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace drevon {

// Whether the document carries an NVMe SMART / Health log section.
bool isSmartctlNVMeDocument(const host::Json& document);

// The health record of the document's log; nothing when the log lacks a field the verdict rests on
// (critical warning, spare and its threshold, percentage used, media errors).
std::optional<NVMeExtendedTelemetry> nvmeTelemetryFromSmartctl(const host::Json& document,
                                                               const ferrow::PhysicalDiskInfo& disk);

// The NVMe verdict of the document, with smartctl as its source; nothing when the log is unusable.
std::optional<DriveDiagnosticReport> scoreSmartctlNVMeDocument(const host::Json& document,
                                                               const ferrow::PhysicalDiskInfo& disk,
                                                               const SmartMonitorSettings& settings);

}  // namespace drevon
