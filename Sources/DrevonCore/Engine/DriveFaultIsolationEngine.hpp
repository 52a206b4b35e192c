#pragma once
// Which of four fault domains (media, cable/bus/power, thermal/endurance, file system) most likely
// explains a drive's trouble, judged only from what the caller already holds about the drive.
// No state, callable from any thread. What the advice to clone the drive names is the caller's to look up: the
// desktop's handler lists are never read here.

#include <cstdint>
#include <optional>
#include <string>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::DriveFaultIsolationEngine {

using DriveKernelLogErrors = drevon::DriveKernelLogErrors;

// The drive's share of a look at the kernel log; none when the log could not be read.
std::optional<DriveKernelLogErrors> kernelLogErrorsOf(const KernelLogScan& scan, const std::string& driveID);

// `kernelLog`: the drive's failed requests in the kernel log, when the log was read; without it, those the report
// took in. The media pillar weighs them where the driver's own error counters counted none (the two count the same
// failures). `rescueTools`: what this machine has for a rescue, which the clone advice names.
DriveFaultIsolationReport analyze(const RescueToolsFound& rescueTools, const DriveDiagnosticReport& drive,
                                  const std::optional<DriveBaselineDelta>& baselineDelta,
                                  const std::optional<SurfaceScanRecord>& latestSurface,
                                  const std::optional<DataConsistencyResult>& latestConsistency,
                                  const std::optional<VolumeVerifyReport>& latestVerify,
                                  const std::optional<DriveKernelLogErrors>& kernelLog = std::nullopt);

}  // namespace drevon::DriveFaultIsolationEngine
