#pragma once
// What a sustained-write run's speeds held beyond single chunks. One chunk's speed says little on
// its own: every fourth chunk and the last one also pay a flush, and a disk shared with other work
// answers one write fast and the next slowly. So the chunks that paid a flush are left out; the burst
// is what a stretch of several of the others held at the start, and a fall holds only where every
// one of them stayed down from it to the end. After a cache has run full no write is faster than the
// drive's own speed, however busy the disk, while a disk shared with other work has its slow chunks
// among fast ones: one fast chunk after a fall says the fall was the other work's.

#include <cstddef>
#include <optional>
#include <vector>

#include "DrevonCore/Models/ProfilerModels.hpp"

namespace drevon {

struct SustainedWriteLevels {
    std::vector<std::size_t> unflushed;  // the samples of the chunks that paid no flush, in order
    std::size_t span = 0;                // chunks per stretch
    std::vector<double> levels;          // levels[i]: median speed of unflushed[i] … unflushed[i + span − 1]
    // The lower and the upper quartile of the speeds of the chunks that paid no flush, so that a chunk
    // or two far off the others move neither much; nothing when every chunk paid one.
    std::optional<double> lowUnflushed;
    std::optional<double> highUnflushed;

    // Stretches of a fifth of the unflushed chunks, and of at least three. No levels for a run too
    // short to hold one stretch.
    static SustainedWriteLevels of(const std::vector<SustainedWriteSample>& samples);

    // Below it the speed has fallen off a cliff: a share of the burst, and never of more than the
    // first stretch held, so one fast chunk at the start is no burst. Needs levels.
    double cliffThreshold(double burst) const;

    // The first sample of a fall below `threshold` that lasts: from it to the end of the run every chunk
    // that paid no flush ran below the threshold, a whole stretch of them. Chunks before sample `from`
    // are not taken for its start. Nothing when the speed never stays down that long.
    std::optional<std::size_t> lastingDropStart(const std::vector<SustainedWriteSample>& samples, double threshold,
                                                std::size_t from) const;

    // A fall the run ended on too soon to hold a stretch: the last unflushed chunks, two or more of them
    // but fewer than a stretch, are below `threshold` while none before them was, and they fell below the
    // speed held before them. Its first sample.
    std::optional<std::size_t> lateFallStart(const std::vector<SustainedWriteSample>& samples,
                                             double threshold) const;

    // The unflushed chunks from sample `fallStart` on ran, as their median, below a cliff's share of
    // the lower quartile of those before it: the fall is deeper than the swing the disk showed before
    // it, which a shared disk's slower stretch seldom is and a cache running full on a quiet disk is.
    bool fallsBelowSpeedBefore(const std::vector<SustainedWriteSample>& samples, std::size_t fallStart) const;

    // Where the unflushed chunks that all ran below `threshold` to the end of the run begin, as an index
    // into `unflushed`; its size when the last of them did not.
    std::size_t slowTailStart(const std::vector<SustainedWriteSample>& samples, double threshold) const;
};

// The fewest chunks a run needs for a fall from sample `fallStart` on to fill the last stretch.
std::size_t chunksToHoldFallFrom(std::size_t fallStart);

}  // namespace drevon
