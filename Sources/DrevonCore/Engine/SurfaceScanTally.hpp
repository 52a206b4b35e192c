#pragma once
// The running totals of a scan that records one sample per finished cell or file: the grid, the
// samples, the throughput curve, the capped problematic list, the tier counters and the latency
// statistics. Latencies are kept sorted as they arrive, so a live summary never sorts.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "HostPlatform/Clock.hpp"

namespace drevon {

inline constexpr std::size_t maxProblematicBlocks = 500;
inline constexpr double bytesPerMB = 1048576.0;

inline double secondsBetween(host::Clock::MonotonicTime from, host::Clock::MonotonicTime to) {
    return std::chrono::duration<double>(to - from).count();
}

// MB/s over a whole scan. The scan took at least as long as its reads, each of which counts at least 10 µs:
// dividing by less would put the average above every read's own speed.
inline double averageThroughputMBps(std::uint64_t bytes, double elapsedSeconds, double readSeconds) {
    return static_cast<double>(bytes) / bytesPerMB / std::max(elapsedSeconds, readSeconds);
}

// verySlow and worse are listed for the user; slow cells are only counted.
inline bool isProblematic(SurfaceLatencyTier tier) { return tier >= SurfaceLatencyTier::verySlow; }

void appendProblematic(std::vector<SurfaceBlockSample>& list, const SurfaceBlockSample& sample);

struct SurfaceScanTally {
    explicit SurfaceScanTally(std::size_t cells);

    std::vector<SurfaceLatencyTier> cellTiers;
    std::vector<SurfaceBlockSample> cellSamples;
    std::vector<double> throughputCurve;
    std::vector<SurfaceBlockSample> problematicBlocks;
    std::array<std::int64_t, 6> tierCounts{};  // excellent … badBlock
    double minLatency;
    double maxLatency = 0;
    double latencySum = 0;
    std::uint64_t scannedBytes = 0;
    double readSeconds = 0;  // the time the recorded reads took
    std::int64_t completed = 0;
    double currentThroughput = 0;

    // Records a finished cell or file: its tier in the grid, the sample, its throughput, bytes and read time.
    void record(const SurfaceBlockSample& sample, std::size_t gridIndex, std::uint64_t bytesRead, double seconds);
    SurfaceScanSummary::LatencyPercentiles percentiles() const;

    // Copies the shared fields into `out`: grid, samples, curve, counters, latency figures,
    // percentiles, zone speeds and problematic list.
    void fill(SurfaceScanSummary& out) const;

private:
    std::vector<double> sortedLatencies_;
};

// The figures a summary derives from a scan's counters: the tier counts (excellent … badBlock),
// the latency percentiles, and the outer and inner zone speeds of the throughput curve.
void fillDerivedFigures(SurfaceScanSummary& out, const std::array<std::int64_t, 6>& tierCounts,
                        const SurfaceScanSummary::LatencyPercentiles& percentiles, const std::vector<double>& curve);

}  // namespace drevon
