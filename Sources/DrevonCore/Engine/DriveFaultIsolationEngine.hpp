#pragma once
// Which of four fault domains (media, cable/bus/power, thermal/endurance, file system) most likely
// explains a drive's trouble, judged only from what the caller already holds about the drive.
// Pure: no I/O, no state, callable from any thread.

#include <optional>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::DriveFaultIsolationEngine {

DriveFaultIsolationReport analyze(const DriveDiagnosticReport& drive,
                                  const std::optional<DriveBaselineDelta>& baselineDelta,
                                  const std::optional<SurfaceScanRecord>& latestSurface,
                                  const std::optional<DataConsistencyResult>& latestConsistency,
                                  const std::optional<VolumeVerifyReport>& latestVerify);

}  // namespace drevon::DriveFaultIsolationEngine
