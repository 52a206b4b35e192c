/*
 * Accumulates one sample per finished cell or file and copies the totals into a summary on
 * request. record() updates the grid, lists, counters and sorted latencies together, so fill() can
 * run between any two records. fill() leaves the byte total, elapsed time and average speed to its
 * caller.
 */
#include "DrevonCore/Engine/SurfaceScanTally.hpp"

#include <algorithm>
#include <limits>

namespace drevon {

// Past the cap a sample is dropped without notice, though its tier is still counted; a caller
// learns whether it was listed by comparing the list's size.
void appendProblematic(std::vector<SurfaceBlockSample>& list, const SurfaceBlockSample& sample) {
    if (list.size() < maxProblematicBlocks) list.push_back(sample);
}

// The minimum starts at the largest double so that the first sample replaces it; fill() reports 0
// while nothing is recorded.
SurfaceScanTally::SurfaceScanTally(std::size_t cells)
    : cellTiers(cells, SurfaceLatencyTier::untested), minLatency(std::numeric_limits<double>::max()) {
    cellSamples.reserve(cells);
    throughputCurve.reserve(cells);
    sortedLatencies_.reserve(cells);
}

// `gridIndex` must be below the cell count given to the constructor, as it is not checked.
void SurfaceScanTally::record(const SurfaceBlockSample& sample, std::size_t gridIndex, std::uint64_t bytesRead,
                              double seconds) {
    cellTiers[gridIndex] = sample.tier;
    scannedBytes += bytesRead;
    readSeconds += seconds;
    minLatency = std::min(minLatency, sample.latencyMs);
    maxLatency = std::max(maxLatency, sample.latencyMs);
    currentThroughput = sample.throughputMBps;
    throughputCurve.push_back(sample.throughputMBps);
    cellSamples.push_back(sample);
    // Untested has no counter, so the tiers after it sit one place lower: excellent is at 0.
    if (sample.tier != SurfaceLatencyTier::untested) ++tierCounts[static_cast<std::size_t>(sample.tier) - 1];
    if (isProblematic(sample.tier)) appendProblematic(problematicBlocks, sample);
    ++completed;
    latencySum += sample.latencyMs;
    // A latency left out of the percentiles still counts in the average, minimum and maximum.
    if (SurfaceScanSummary::countsTowardPercentiles(sample.latencyMs)) {
        // Inserting at the upper bound keeps the order without a sort, at the cost of moving the
        // larger values.
        sortedLatencies_.insert(std::upper_bound(sortedLatencies_.begin(), sortedLatencies_.end(), sample.latencyMs),
                                sample.latencyMs);
    }
}

void fillDerivedFigures(SurfaceScanSummary& out, const std::array<std::int64_t, 6>& tierCounts,
                        const SurfaceScanSummary::LatencyPercentiles& percentiles, const std::vector<double>& curve) {
    out.excellentCount = tierCounts[0];
    out.goodCount = tierCounts[1];
    out.slowCount = tierCounts[2];
    out.verySlowCount = tierCounts[3];
    out.criticalDelayCount = tierCounts[4];
    out.badBlockCount = tierCounts[5];
    out.p50LatencyMs = percentiles.p50;
    out.p95LatencyMs = percentiles.p95;
    out.p99LatencyMs = percentiles.p99;
    // The curve is in the order of recording, not of grid index.
    const auto zones = SurfaceScanSummary::computeOuterInnerZoneSpeeds(curve);
    out.outerZoneAvgMBps = zones.outer;
    out.innerZoneAvgMBps = zones.inner;
}

SurfaceScanSummary::LatencyPercentiles SurfaceScanTally::percentiles() const {
    return SurfaceScanSummary::percentilesOfSorted(sortedLatencies_);
}

void SurfaceScanTally::fill(SurfaceScanSummary& out) const {
    out.cellTiers = cellTiers;
    out.cellSamples = cellSamples;
    out.throughputCurveMBps = throughputCurve;
    fillDerivedFigures(out, tierCounts, percentiles(), throughputCurve);
    out.minLatencyMs = completed > 0 ? minLatency : 0;
    out.avgLatencyMs = completed > 0 ? latencySum / static_cast<double>(completed) : 0;
    out.maxLatencyMs = maxLatency;
    out.currentThroughputMBps = currentThroughput;
    out.problematicBlocks = problematicBlocks;
}

}  // namespace drevon
