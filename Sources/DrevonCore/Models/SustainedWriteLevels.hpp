#pragma once
// What a sustained-write run's speeds held beyond single chunks. One chunk's speed says little on
// its own: every fourth chunk and the last one also pay a flush, and a disk shared with other work
// answers one write fast and the next slowly. The median speed of a stretch of several chunks moves
// only when the speed itself moved; the run's last chunk, which carries the closing flush, is left
// out of every stretch.

#include <cstddef>
#include <optional>
#include <vector>

#include "DrevonCore/Models/ProfilerModels.hpp"

namespace drevon {

struct SustainedWriteLevels {
    std::size_t span = 0;        // chunks per stretch
    std::vector<double> levels;  // levels[i]: median speed of samples i … i + span − 1
    // The slowest and the fastest chunk that paid no flush; nothing when every chunk did.
    std::optional<double> slowestUnflushed;
    std::optional<double> fastestUnflushed;

    // Stretches of a fifth of the samples, and of at least three chunks. No levels for a run too short
    // to hold one stretch beside its last chunk.
    static SustainedWriteLevels of(const std::vector<SustainedWriteSample>& samples);

    // The first sample of a fall below `threshold` that lasts: from the stretch that holds it to the
    // last stretch, no stretch comes back to the threshold. Stretches starting before `from` are not
    // looked at. Nothing when the speed never stays down.
    std::optional<std::size_t> lastingDropStart(const std::vector<SustainedWriteSample>& samples, double threshold,
                                                std::size_t from) const;

    // Chunks that wrote alike, paying no flush, ran at speeds further apart than a cliff's fall.
    bool swings() const;
};

}  // namespace drevon
