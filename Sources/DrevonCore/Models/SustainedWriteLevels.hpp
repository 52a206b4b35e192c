#pragma once
// Where a sustained-write run's speed fell and held. One chunk's speed says little on its own: every
// fourth chunk and the last one also pay a flush, and a disk shared with other work answers one write
// fast and the next slowly. After a cache has run full no write is faster than the drive's own speed,
// however busy the disk, while a disk shared with other work has its slow chunks among fast ones: one
// fast chunk after a fall says the fall was the other work's.

#include <cstddef>
#include <optional>
#include <vector>

#include "DrevonCore/Models/ProfilerModels.hpp"

namespace drevon {

// Where a drive's fast cache ran full: the sample from which the speed stayed down to the end of the run
// against what the chunks before it held, each kind against its own (flushed chunks against flushed ones, the
// others against the others). A fall is held when every chunk from it on ran below a cliff's share of the
// slowest chunk of its kind before it, or below the speed half of those chunks reached (the chunks that paid no
// flush one share deeper), so a few chunks that other work on the disk slowed before the cache ran full hide no
// fall. A fall over fewer chunks than a stretch (a fifth of those that paid no flush, at least three) has to fall
// one share deeper too: a shared disk's quiet and busy spells are as short. So has one after a burst of fewer than
// three chunks that paid no flush, unless its chunks sit further below the burst than they swing among
// themselves, as a full cache's own speed does and a second writer's share of the disk does not; then a cliff's
// share of the faster burst chunk is enough, and one fast chunk is burst enough. The chunk just before the fall,
// when it already fell a cliff's share, is the one the cache ran full in, part fast and part slow: the fall starts
// there, and is judged without it as well. A fall from the second chunk on that the second is already down with
// starts in the first: a cache smaller than a chunk. Where a deeper held fall follows (a chunk or more past the
// one the first fall started in), the cliff is the one that reaches the tail's speed.
std::optional<std::size_t> heldFallStart(const std::vector<SustainedWriteSample>& samples);

// The first chunk of a run, written in pieces each timed: the speeds of its opening pieces and of its closing one.
struct FirstChunkPieces {
    std::vector<double> openingMBps;
    double closingMBps = 0;

    // The speed two opening pieces reached at least: a drive's own write buffer of a few MiB takes one piece at
    // once and no more, a cache of half a chunk or more two of them.
    double heldOpeningMBps() const;
};

// Whether a cache smaller than the first chunk ran full within it, where the chunks alone cannot tell (a cache of
// half a chunk makes the first chunk at most twice as fast as the rest): its opening pieces held a speed a cliff's
// share above its closing piece and above every chunk after it, which sit further below it than they swing.
bool ranFullWithinFirstChunk(const std::vector<SustainedWriteSample>& samples, const FirstChunkPieces& pieces);

}  // namespace drevon
