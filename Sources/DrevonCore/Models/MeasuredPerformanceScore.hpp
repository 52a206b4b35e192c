#pragma once
// A drive's performance score as a measurement. The producers give a drive nobody read a figure all the same (100
// for one the system calls verified); none of it stands on anything measured, so no view or document shows it.

#include <cstdint>
#include <optional>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon {

// The report's performance score; none when neither the drive's nor its driver's counters were read.
std::optional<std::int64_t> measuredPerformanceScore(const DriveDiagnosticReport& report);

}  // namespace drevon
