#include "DrevonCore/Models/SustainedWriteLevels.hpp"

#include <algorithm>

namespace drevon {
namespace {

// A stretch of chunks that paid no flush: a fifth of them, and at least this many.
constexpr std::size_t kShortestSpan = 3;
// A burst is held over at least this many chunks that paid no flush: one fast chunk at the start is none.
constexpr std::size_t kFewestChunksHeld = 2;

// The chunk pays a flush: every fourth one, and the run's last.
bool paysFlush(std::size_t sample, std::size_t count) {
    return (sample + 1) % SustainedCacheProfileResult::chunksPerFlush == 0 || sample + 1 == count;
}

std::size_t spanFor(std::size_t unflushed) { return std::max(unflushed / 5, kShortestSpan); }

// Every chunk from a fall on ran below `share` of the slowest chunk of its kind before it; a kind with no chunk
// on one side of the fall has nothing to tell.
bool fellBelow(std::optional<double> fastestFrom, std::optional<double> slowestBefore, double share) {
    return !fastestFrom || !slowestBefore || *fastestFrom < share * *slowestBefore;
}

}  // namespace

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
    // has to fall deeper to be told from one: a cliff's share of a cliff's share. So does a fall after a burst
    // shorter than the shortest stretch: the other work leaves as short a quiet spell before it starts again.
    const std::size_t stretch = spanFor(unflushedFrom[0]);
    constexpr double kShare = SustainedCacheProfileResult::cliffSpeedFactor;
    std::size_t unflushedBefore = 0;
    std::optional<double> slowestUnflushed;
    std::optional<double> slowestFlushed;
    for (std::size_t k = 0; k < count; ++k) {
        const bool shortSpell = unflushedFrom[k] < stretch || unflushedBefore < kShortestSpan;
        const double share = shortSpell ? kShare * kShare : kShare;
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
