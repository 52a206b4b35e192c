#pragma once
// Which of four fault domains (media, cable/bus/power, thermal/endurance, file system) most likely
// explains a drive's trouble, judged only from what the caller already holds about the drive.
// Pure: no I/O, no state, callable from any thread.

#include <cstdint>
#include <optional>
#include <string>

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
// failures).
DriveFaultIsolationReport analyze(const DriveDiagnosticReport& drive,
                                  const std::optional<DriveBaselineDelta>& baselineDelta,
                                  const std::optional<SurfaceScanRecord>& latestSurface,
                                  const std::optional<DataConsistencyResult>& latestConsistency,
                                  const std::optional<VolumeVerifyReport>& latestVerify,
                                  const std::optional<DriveKernelLogErrors>& kernelLog = std::nullopt);

}  // namespace drevon::DriveFaultIsolationEngine
