#include "PelorinCore/Models/CarveScanProgress.hpp"

#include <algorithm>
#include <cmath>

namespace pelorin {
namespace {

constexpr double minimumRateForEstimate = 1024;     // bytes per second
constexpr double longestEstimate = 14 * 24 * 3600;  // seconds

}  // namespace

double CarveScanProgress::fractionCompleted() const {
    if (totalBytes == 0) return 0;
    return std::clamp(static_cast<double>(bytesScanned) / static_cast<double>(totalBytes), 0.0, 1.0);
}

std::optional<double> CarveScanProgress::estimatedRemainingSeconds() const {
    if (bytesScanned >= totalBytes || !(throughputBytesPerSec > minimumRateForEstimate)) return std::nullopt;
    const double remaining = static_cast<double>(totalBytes - bytesScanned) / throughputBytesPerSec;
    if (!std::isfinite(remaining) || remaining >= longestEstimate) return std::nullopt;
    return remaining;
}

}  // namespace pelorin
