#include "DrevonCore/Models/SustainedWriteLevels.hpp"

#include <algorithm>
#include <functional>

namespace drevon {
namespace {

constexpr double kShare = SustainedCacheProfileResult::cliffSpeedFactor;
// A stretch of chunks that paid no flush: a fifth of them, and at least this many.
constexpr std::size_t kShortestSpan = 3;
// A burst before the first fall is held over at least this many chunks that paid no flush, however short; a phase
// between two falls needs none, as long as one chunk of either kind lies between the one the first fall started in
// and the deeper fall.
constexpr std::size_t kFewestChunksHeld = 1;

// The chunk pays a flush: every fourth one, and the run's last.
bool paysFlush(std::size_t sample, std::size_t count) {
    return (sample + 1) % SustainedCacheProfileResult::chunksPerFlush == 0 || sample + 1 == count;
}

// The speeds of the chunks of one kind from `first` up to `end`.
std::vector<double> speedsOfKind(const std::vector<SustainedWriteSample>& samples, std::size_t first,
                                 std::size_t end, bool flushed) {
    std::vector<double> speeds;
    for (std::size_t k = first; k < end; ++k) {
        if (paysFlush(k, samples.size()) == flushed) speeds.push_back(samples[k].throughputMBps);
    }
    return speeds;
}

double slowest(std::vector<double> speeds) { return *std::min_element(speeds.begin(), speeds.end()); }

// The speed half of the chunks reached or beat: a few chunks slowed by other work do not move it.
double heldLevel(std::vector<double> speeds) {
    const auto middle = speeds.begin() + static_cast<std::ptrdiff_t>(speeds.size() / 2);
    std::nth_element(speeds.begin(), middle, speeds.end());
    return *middle;
}

// Every chunk of a kind after the fall ran below `share` of what `level` makes of those of its kind before it;
// a kind with no chunk on one side of the fall has nothing to tell.
bool fellBelow(const std::vector<double>& after, const std::vector<double>& before, double share,
               double (*level)(std::vector<double>)) {
    return after.empty() || before.empty() || *std::max_element(after.begin(), after.end()) < share * level(before);
}

// The chunks after a fall sit further below the burst's slowest chunk than they swing among themselves: a cache
// that ran full holds a speed of its own, while a second writer on the disk sinks the speed by as much as it swings.
bool fellPastItsSwing(const std::vector<double>& after, const std::vector<double>& before) {
    if (before.empty()) return false;
    const auto [afterSlowest, afterFastest] = std::minmax_element(after.begin(), after.end());
    return *afterFastest * *afterFastest < slowest(before) * *afterSlowest;
}

// Whether the speed fell at `fall` and held to the end against the chunks from `first` up to `burstEnd`.
bool fellAndHeld(const std::vector<SustainedWriteSample>& samples, std::size_t first, std::size_t burstEnd,
                 std::size_t fall, std::size_t fewestHeld, std::size_t stretch) {
    const auto unflushedBefore = speedsOfKind(samples, first, burstEnd, false);
    const auto flushedBefore = speedsOfKind(samples, first, burstEnd, true);
    const auto unflushedAfter = speedsOfKind(samples, fall, samples.size(), false);
    const auto flushedAfter = speedsOfKind(samples, fall, samples.size(), true);
    if (unflushedBefore.size() < fewestHeld || unflushedAfter.empty()) return false;
    // A burst shorter than a span is one a second writer starting on the disk can follow too: a fall after it is
    // judged by a cliff's share only where it fell past its own swing, one share deeper otherwise.
    const bool shortBurst = unflushedBefore.size() < kShortestSpan;
    const bool pastSwing = shortBurst && fellPastItsSwing(unflushedAfter, unflushedBefore);
    const double share = unflushedAfter.size() < stretch || (shortBurst && !pastSwing) ? kShare * kShare : kShare;
    if (fellBelow(unflushedAfter, unflushedBefore, share, slowest) &&
        fellBelow(flushedAfter, flushedBefore, share, slowest)) {
        return true;
    }
    // Against the level the chunks held, one share deeper, as a few slow chunks among many say little; a short
    // burst's level is its faster chunk, the other one the cache may have run full in. A flush's own time narrows
    // the fall of the flushed chunks, so they are held to the share alone.
    return fellBelow(unflushedAfter, unflushedBefore, pastSwing ? share : share * kShare, heldLevel) &&
           fellBelow(flushedAfter, flushedBefore, share, heldLevel);
}

// Whether `chunk` ran a cliff's share below the level the chunks of its kind from `first` on held before it: the
// chunk a cache ran full in, part fast and part slow, when a held fall follows.
bool ranFullIn(const std::vector<SustainedWriteSample>& samples, std::size_t first, std::size_t chunk) {
    const auto before = speedsOfKind(samples, first, chunk, paysFlush(chunk, samples.size()));
    return !before.empty() && samples[chunk].throughputMBps < kShare * heldLevel(before);
}

// The first held fall after the chunks from `first` on: the chunk the cache ran full in when one comes before it,
// which the fall is then also judged without.
std::optional<std::size_t> firstHeldFall(const std::vector<SustainedWriteSample>& samples, std::size_t first,
                                         std::size_t fewestHeld, std::size_t stretch) {
    for (std::size_t k = first + 1; k < samples.size(); ++k) {
        const bool fullBefore = k > first + 1 && ranFullIn(samples, first, k - 1);
        if (fellAndHeld(samples, first, k, k, fewestHeld, stretch) ||
            (fullBefore && fellAndHeld(samples, first, k - 1, k, fewestHeld, stretch))) {
            return fullBefore ? k - 1 : k;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> heldFallStart(const std::vector<SustainedWriteSample>& samples) {
    const std::size_t stretch =
        std::max(speedsOfKind(samples, 0, samples.size(), false).size() / 5, kShortestSpan);
    auto start = firstHeldFall(samples, 0, kFewestChunksHeld, stretch);
    if (!start) return std::nullopt;
    // A deeper fall is judged against the chunks after the one the last fall started in, which may have run part
    // fast; each starts further on, so this ends within the run.
    while (const auto deeper = firstHeldFall(samples, *start + 1, 0, stretch)) {
        start = deeper;
    }
    // A fall from the second chunk on, against the first alone, starts in the second chunk only where the chunks
    // after it fell below it in turn (it ran part fast); one already down with them says the cache ran full within
    // the first.
    if (*start == 1 && !fellAndHeld(samples, 1, 2, 2, 0, stretch)) start = 0;
    return start;
}

double FirstChunkPieces::heldOpeningMBps() const {
    if (openingMBps.size() < 2) return 0;
    auto speeds = openingMBps;
    std::nth_element(speeds.begin(), speeds.begin() + 1, speeds.end(), std::greater<>());
    return speeds[1];
}

bool ranFullWithinFirstChunk(const std::vector<SustainedWriteSample>& samples, const FirstChunkPieces& pieces) {
    const std::vector<double> opening{pieces.heldOpeningMBps()};
    const auto unflushedAfter = speedsOfKind(samples, 1, samples.size(), false);
    return !unflushedAfter.empty() && pieces.closingMBps < kShare * opening.front() &&
           fellBelow(unflushedAfter, opening, kShare, slowest) &&
           fellBelow(speedsOfKind(samples, 1, samples.size(), true), opening, kShare, slowest) &&
           fellPastItsSwing(unflushedAfter, opening);
}

}  // namespace drevon
