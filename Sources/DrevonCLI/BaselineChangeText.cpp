/*
 * Words baseline changes for the command line and tells which values the current report holds, so
 * that callers can pass the matching flag as `read`.
 */
#include "DrevonCLI/BaselineChangeText.hpp"

#include <fmt/printf.h>

namespace drevon::cli {

std::string changeText(const char* format, std::int64_t change, bool read) {
    // An unread value that did change is still written: -3 gives "-3", not a dash.
    if (!read && change == 0) return "—";
    return fmt::sprintf(format, static_cast<long long>(change));
}

std::string addedWrittenText(double addedBytes, bool read) {
    if (!read && addedBytes == 0) return "—";
    return fmt::sprintf("+%.2f GB", addedBytes / 1e9);
}

BaselineReadings baselineReadings(const DriveDiagnosticReport& report) {
    return {.health = report.measuredHealthScore().has_value(),
            .wear = report.wearPercent.has_value(),
            .badSectors = report.hasSectorCount(),
            .kernelErrors = report.hasKernelErrorCounters(),
            .written = report.totalBytesWritten.has_value()};
}

}  // namespace drevon::cli
