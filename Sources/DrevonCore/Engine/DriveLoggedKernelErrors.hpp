#pragma once
// A drive's failed requests in the kernel log, taken into its report as evidence of its own, so that every form that
// describes the drive from the report tells them, from the same look at the log.

#include <cstdint>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon {

// The look at the kernel log every description of the drives takes beside their inspection: its last day, each
// drive's failed requests counted whatever few of them are listed.
inline constexpr std::int64_t kDriveKernelLogHours = 24;
inline constexpr std::int64_t kDriveKernelLogEventsListed = 1;

// `report` with the drive's failed requests in `kernelLog` kept, and when there are any, an alert that counts them
// (critical when the medium failed some, else a warning) and its health held where its driver's error counters
// would hold it, so the score no longer rests on nothing read; no alert where the driver's own counters already
// counted errors (the two count the same failures). Unchanged when the log was not read or a look was taken in.
DriveDiagnosticReport withLoggedKernelErrors(DriveDiagnosticReport report, const KernelLogScan& kernelLog);
// The same for each of `reports`.
std::vector<DriveDiagnosticReport> withLoggedKernelErrors(std::vector<DriveDiagnosticReport> reports,
                                                          const KernelLogScan& kernelLog);

}  // namespace drevon
