// Remaining-life estimate and the short power-on-hours text shared by the scorers and the reports.

#include <algorithm>
#include <cmath>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"

namespace drevon {

SmartDiagnosticsEngine::LifespanEstimate SmartDiagnosticsEngine::estimateRemainingLifespan(
    std::optional<std::int64_t> wearPercent, std::optional<std::uint64_t> powerOnHours,
    std::optional<double> totalBytesWritten) {
    LifespanEstimate estimate;
    if (!powerOnHours) return estimate;
    const auto hours = *powerOnHours;
    const double days = static_cast<double>(hours) / 24.0;
    // Less than a day of power-on time says nothing about a daily rate.
    if (hours < 24) return estimate;

    if (totalBytesWritten && *totalBytesWritten > 0) {
        const double daily = *totalBytesWritten / 1e9 / std::max(days, 1.0);
        if (std::isfinite(daily)) estimate.dailyWriteGB = daily;
    }
    if (wearPercent) {
        const auto wear = *wearPercent;
        if (wear > 99) {
            estimate.remainingDays = 0;
        } else if (wear < 1) {
            estimate.remainingDays = 3650;
        } else {
            const double daysLeft = std::max(days, 1.0) / static_cast<double>(wear) * static_cast<double>(100 - wear);
            estimate.remainingDays = static_cast<std::int64_t>(std::clamp(std::round(daysLeft), 1.0, 3650.0));
        }
    }
    return estimate;
}

std::string SmartDiagnosticsEngine::formatPowerOnHours(std::uint64_t hours) { return powerOnHoursText(hours, true); }

}  // namespace drevon
