#include "DrevonCore/Models/SustainedWriteLevels.hpp"

#include <algorithm>

namespace drevon {
namespace {

constexpr std::size_t kShortestSpan = 3;

double medianOf(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

}  // namespace

SustainedWriteLevels SustainedWriteLevels::of(const std::vector<SustainedWriteSample>& samples) {
    SustainedWriteLevels held;
    for (std::size_t k = 0; k + 1 < samples.size(); ++k) {
        if ((k + 1) % SustainedCacheProfileResult::chunksPerFlush == 0) continue;
        const double speed = samples[k].throughputMBps;
        held.slowestUnflushed = std::min(held.slowestUnflushed.value_or(speed), speed);
        held.fastestUnflushed = std::max(held.fastestUnflushed.value_or(speed), speed);
    }
    held.span = std::max(samples.size() / 5, kShortestSpan);
    if (samples.size() < held.span + 1) return held;
    const std::size_t stretches = samples.size() - held.span;  // the last sample stays out
    for (std::size_t i = 0; i < stretches; ++i) {
        std::vector<double> speeds;
        speeds.reserve(held.span);
        for (std::size_t k = i; k < i + held.span; ++k) speeds.push_back(samples[k].throughputMBps);
        held.levels.push_back(medianOf(std::move(speeds)));
    }
    return held;
}

std::optional<std::size_t> SustainedWriteLevels::lastingDropStart(const std::vector<SustainedWriteSample>& samples,
                                                                  double threshold, std::size_t from) const {
    // Walk back from the last stretch while every stretch stays below the threshold.
    std::size_t start = levels.size();
    while (start > from && levels[start - 1] < threshold) --start;
    if (start == levels.size()) return std::nullopt;
    for (std::size_t k = start; k < start + span; ++k) {
        if (samples[k].throughputMBps < threshold) return k;
    }
    return std::nullopt;
}

bool SustainedWriteLevels::swings() const {
    return slowestUnflushed &&
           *slowestUnflushed < SustainedCacheProfileResult::cliffSpeedFactor * *fastestUnflushed;
}

}  // namespace drevon
