#include "DrevonCore/Models/SustainedWriteLevels.hpp"

#include <algorithm>
#include <utility>

namespace drevon {
namespace {

constexpr std::size_t kShortestSpan = 3;
// A fall at the end holds at least this many chunks that paid no flush: one slow chunk is no fall, wherever it lands.
constexpr std::size_t kFewestFallenChunks = 2;

double medianOf(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// The chunk pays a flush: every fourth one, and the run's last.
bool paysFlush(std::size_t sample, std::size_t count) {
    return (sample + 1) % SustainedCacheProfileResult::chunksPerFlush == 0 || sample + 1 == count;
}

std::vector<std::size_t> unflushedOf(std::size_t count) {
    std::vector<std::size_t> chunks;
    for (std::size_t k = 0; k < count; ++k) {
        if (!paysFlush(k, count)) chunks.push_back(k);
    }
    return chunks;
}

std::size_t spanFor(std::size_t unflushed) { return std::max(unflushed / 5, kShortestSpan); }

std::vector<double> speedsOf(const std::vector<SustainedWriteSample>& samples, const std::vector<std::size_t>& chunks) {
    std::vector<double> speeds;
    speeds.reserve(chunks.size());
    for (const auto k : chunks) speeds.push_back(samples[k].throughputMBps);
    return speeds;
}

// The value a share `p` of the way from the slowest to the fastest of these sorted speeds, between the two
// neighbours it falls between.
double percentileOf(const std::vector<double>& sorted, double p) {
    const double at = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const auto above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

// The lower and the upper quartile of these speeds; nothing for none.
std::optional<std::pair<double, double>> quartilesOf(std::vector<double> speeds) {
    if (speeds.empty()) return std::nullopt;
    std::sort(speeds.begin(), speeds.end());
    return std::pair{percentileOf(speeds, 0.25), percentileOf(speeds, 0.75)};
}

}  // namespace

SustainedWriteLevels SustainedWriteLevels::of(const std::vector<SustainedWriteSample>& samples) {
    SustainedWriteLevels held;
    held.unflushed = unflushedOf(samples.size());
    if (const auto quartiles = quartilesOf(speedsOf(samples, held.unflushed))) {
        held.lowUnflushed = quartiles->first;
        held.highUnflushed = quartiles->second;
    }
    held.span = spanFor(held.unflushed.size());
    if (held.unflushed.size() < held.span) return held;
    for (std::size_t i = 0; i + held.span <= held.unflushed.size(); ++i) {
        std::vector<double> speeds;
        speeds.reserve(held.span);
        for (std::size_t j = i; j < i + held.span; ++j) speeds.push_back(samples[held.unflushed[j]].throughputMBps);
        held.levels.push_back(medianOf(std::move(speeds)));
    }
    return held;
}

double SustainedWriteLevels::cliffThreshold(double burst) const {
    return SustainedCacheProfileResult::cliffSpeedFactor * std::min(burst, levels.front());
}

std::optional<std::size_t> SustainedWriteLevels::lastingDropStart(const std::vector<SustainedWriteSample>& samples,
                                                                  double threshold, std::size_t from) const {
    std::size_t fall = slowTailStart(samples, threshold);
    while (fall < unflushed.size() && unflushed[fall] < from) ++fall;
    if (unflushed.size() - fall < span) return std::nullopt;
    return unflushed[fall];
}

std::size_t SustainedWriteLevels::slowTailStart(const std::vector<SustainedWriteSample>& samples,
                                                double threshold) const {
    std::size_t fall = unflushed.size();
    while (fall > 0 && samples[unflushed[fall - 1]].throughputMBps < threshold) --fall;
    return fall;
}

std::optional<std::size_t> SustainedWriteLevels::lateFallStart(const std::vector<SustainedWriteSample>& samples,
                                                               double threshold) const {
    const std::size_t fall = slowTailStart(samples, threshold);
    const std::size_t fallen = unflushed.size() - fall;
    if (fallen < kFewestFallenChunks || fallen >= span || fall == 0) return std::nullopt;
    // From a speed held until then: no chunk before it that paid no flush ran below the threshold.
    const auto before = unflushed.begin() + static_cast<std::ptrdiff_t>(fall);
    if (std::any_of(unflushed.begin(), before, [&](std::size_t k) { return samples[k].throughputMBps < threshold; })) {
        return std::nullopt;
    }
    if (!fallsBelowSpeedBefore(samples, unflushed[fall])) return std::nullopt;
    return unflushed[fall];
}

bool SustainedWriteLevels::fallsBelowSpeedBefore(const std::vector<SustainedWriteSample>& samples,
                                                 std::size_t fallStart) const {
    std::vector<std::size_t> before;
    std::vector<std::size_t> after;
    for (const auto k : unflushed) (k < fallStart ? before : after).push_back(k);
    const auto held = quartilesOf(speedsOf(samples, before));
    if (!held || after.empty()) return false;
    return medianOf(speedsOf(samples, after)) < SustainedCacheProfileResult::cliffSpeedFactor * held->first;
}

std::size_t chunksToHoldFallFrom(std::size_t fallStart) {
    for (std::size_t count = fallStart + 2;; ++count) {
        const auto chunks = unflushedOf(count);
        const auto after = static_cast<std::size_t>(
            std::count_if(chunks.begin(), chunks.end(), [&](std::size_t k) { return k >= fallStart; }));
        if (after >= spanFor(chunks.size())) return count;
    }
}

}  // namespace drevon
