/*
 * Derives the share done and the time left from the byte counters.
 */
#include "PelorinCore/Models/ForensicCloneProgress.hpp"

#include "PelorinCore/Models/ProgressEstimates.hpp"

namespace pelorin {

double ForensicCloneProgress::fractionCompleted() const { return completedFraction(bytesProcessed, totalBytes); }

std::optional<double> ForensicCloneProgress::estimatedRemainingSeconds() const {
    // With 2,000,000 bytes left at 100,000 bytes per second this gives 20 seconds.
    return remainingSecondsEstimate(bytesProcessed, totalBytes, throughputBytesPerSec);
}

}  // namespace pelorin
