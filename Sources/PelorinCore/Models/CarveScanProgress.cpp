/*
 * Derives the completed fraction and the remaining time from the report's own counters, through
 * the shared progress estimates.
 */
#include "PelorinCore/Models/CarveScanProgress.hpp"

#include "PelorinCore/Models/ProgressEstimates.hpp"

namespace pelorin {

double CarveScanProgress::fractionCompleted() const { return completedFraction(bytesScanned, totalBytes); }

std::optional<double> CarveScanProgress::estimatedRemainingSeconds() const {
    return remainingSecondsEstimate(bytesScanned, totalBytes, throughputBytesPerSec);
}

}  // namespace pelorin
