#include "DrevonCore/Models/SustainedWriteLevels.hpp"

#include <algorithm>
#include <utility>

namespace drevon {
namespace {

constexpr std::size_t kShortestSpan = 3;
// A burst is held over at least this many chunks that paid no flush: one fast chunk at the start is none.
constexpr std::size_t kFewestChunksHeld = 2;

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

// Every chunk from a fall on ran below `share` of the slowest chunk of its kind before it; a kind with no chunk
// on one side of the fall has nothing to tell.
bool fellBelow(std::optional<double> fastestFrom, std::optional<double> slowestBefore, double share) {
    return !fastestFrom || !slowestBefore || *fastestFrom < share * *slowestBefore;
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

std::optional<std::size_t> heldFallStart(const std::vector<SustainedWriteSample>& samples) {
    const std::size_t count = samples.size();
    // The fastest chunk of each kind from each sample to the end; nothing where none of that kind is left.
    std::vector<std::optional<double>> fastestUnflushedFrom(count + 1);
    std::vector<std::optional<double>> fastestFlushedFrom(count + 1);
    std::vector<std::size_t> unflushedFrom(count + 1, 0);
    for (std::size_t k = count; k-- > 0;) {
        fastestUnflushedFrom[k] = fastestUnflushedFrom[k + 1];
        fastestFlushedFrom[k] = fastestFlushedFrom[k + 1];
        unflushedFrom[k] = unflushedFrom[k + 1] + (paysFlush(k, count) ? 0 : 1);
        auto& fastest = paysFlush(k, count) ? fastestFlushedFrom[k] : fastestUnflushedFrom[k];
        fastest = std::max(fastest.value_or(0.0), samples[k].throughputMBps);
    }
    // A fall over fewer chunks than a stretch shows less of itself than the other work's slower spell can, and
    // has to fall deeper to be told from one: a cliff's share of a cliff's share.
    const std::size_t stretch = spanFor(unflushedFrom[0]);
    constexpr double kShare = SustainedCacheProfileResult::cliffSpeedFactor;
    std::size_t unflushedBefore = 0;
    std::optional<double> slowestUnflushed;
    std::optional<double> slowestFlushed;
    for (std::size_t k = 0; k < count; ++k) {
        const double share = unflushedFrom[k] < stretch ? kShare * kShare : kShare;
        if (unflushedBefore >= kFewestChunksHeld && fastestUnflushedFrom[k] &&
            fellBelow(fastestUnflushedFrom[k], slowestUnflushed, share) &&
            fellBelow(fastestFlushedFrom[k], slowestFlushed, share)) {
            return k;
        }
        const double speed = samples[k].throughputMBps;
        if (paysFlush(k, count)) {
            slowestFlushed = std::min(slowestFlushed.value_or(speed), speed);
        } else {
            slowestUnflushed = std::min(slowestUnflushed.value_or(speed), speed);
            ++unflushedBefore;
        }
    }
    return std::nullopt;
}

}  // namespace drevon
