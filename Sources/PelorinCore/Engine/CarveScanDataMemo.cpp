/*
 * Holds the stretches as a map from start to end. Because remember merges whatever overlaps or
 * touches, skip has to look at one entry only, the last that starts at or before the offset.
 */
#include "PelorinCore/Engine/CarveScanDataMemo.hpp"

#include <algorithm>
#include <iterator>

namespace pelorin {

std::uint64_t CarveScanDataMemo::skip(std::uint64_t offset) const {
    auto after = stretches_.upper_bound(offset);
    if (after == stretches_.begin()) return offset;
    const auto& [from, to] = *std::prev(after);
    return from <= offset && offset < to ? to : offset;
}

void CarveScanDataMemo::remember(std::uint64_t from, std::uint64_t to) {
    if (from >= to) return;
    // Join every stretch it touches, before and after.
    auto first = stretches_.upper_bound(from);
    // Touching counts as well: with [0, 100) held, remember(100, 200) steps back to it and leaves
    // the single stretch [0, 200).
    if (first != stretches_.begin() && std::prev(first)->second >= from) --first;
    auto last = first;
    while (last != stretches_.end() && last->first <= to) {
        from = std::min(from, last->first);
        to = std::max(to, last->second);
        ++last;
    }
    stretches_.erase(first, last);
    stretches_.emplace(from, to);
}

}  // namespace pelorin
