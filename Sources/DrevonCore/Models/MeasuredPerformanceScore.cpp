/*
 * Passes the stored performance score on once drive counters or kernel error counters exist;
 * either is enough.
 */
#include "DrevonCore/Models/MeasuredPerformanceScore.hpp"

namespace drevon {

std::optional<std::int64_t> measuredPerformanceScore(const DriveDiagnosticReport& report) {
    if (!report.hasDriveCounters() && !report.hasKernelErrorCounters()) return std::nullopt;
    return report.performanceScore;
}

}  // namespace drevon
