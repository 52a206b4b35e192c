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

    // Where the unflushed chunks that all ran below `threshold` to the end of the run begin, as an index
    // into `unflushed`; its size when the last of them did not.
    std::size_t slowTailStart(const std::vector<SustainedWriteSample>& samples, double threshold) const;
};

// Where a drive's fast cache ran full: the first sample from which the speed stayed down to the end of the
// run against what it held before: every chunk from there on ran below a cliff's share of the slowest chunk
// of its kind before it (flushed chunks against flushed ones, the others against the others). A shared
// disk's slower stretch has chunks as slow among the fast ones before it, and its flushes are slow
// throughout; a full cache makes every write after it slower than any before, flushed or not, so a fall of
// one chunk that paid no flush and the flushes around it is told too, when it fell deeper than a stretch of
// chunks needs to. Needs two unflushed chunks before the fall, so one fast chunk at the start is no burst.
std::optional<std::size_t> heldFallStart(const std::vector<SustainedWriteSample>& samples);

}  // namespace drevon
