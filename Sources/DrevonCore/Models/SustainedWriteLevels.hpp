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

// Where a drive's fast cache ran full: the first sample from which the speed stayed down to the end of the
// run against what it held before: every chunk from there on ran below a cliff's share of the slowest chunk
// of its kind before it (flushed chunks against flushed ones, the others against the others). A shared
// disk's slower stretch has chunks as slow among the fast ones before it, and its flushes are slow
// throughout; a full cache makes every write after it slower than any before, flushed or not, so a fall of
// one chunk that paid no flush and the flushes around it is told too, when it fell deeper than a stretch of
// chunks (a fifth of those that paid no flush, at least three) needs to; and so is a fall after a burst of
// fewer than three of them. Needs two unflushed chunks before the fall, so one fast chunk at the start is no
// burst.
std::optional<std::size_t> heldFallStart(const std::vector<SustainedWriteSample>& samples);

}  // namespace drevon
