#include "PelorinCore/Engine/CarveSearchedStretch.hpp"

#include <algorithm>

namespace pelorin {
namespace {

// 512 KiB of positions: a crafted stretch with a candidate at every other byte ends after 128 KiB.
constexpr std::size_t mostPositions = 65'536;

}  // namespace

void CarveSearchedStretch::beginAt(std::uint64_t from) {
    if (from == until_ && !full_) {
        endAt(from);  // positions of a piece left half way go
        return;
    }
    from_ = until_ = from;
    positions_.clear();
    full_ = false;
}

void CarveSearchedStretch::note(std::uint64_t position) {
    if (full_) return;
    if (positions_.size() == mostPositions) {
        // Every position before this one was looked at.
        until_ = position;
        full_ = true;
        return;
    }
    positions_.push_back(position);
}

void CarveSearchedStretch::coverUntil(std::uint64_t end) {
    if (!full_) until_ = std::max(until_, end);
}

void CarveSearchedStretch::endAt(std::uint64_t end) {
    until_ = std::max(from_, std::min(until_, end));
    std::erase_if(positions_, [&](std::uint64_t position) { return position >= until_; });
}

std::uint64_t CarveSearchedStretch::nextCandidate(std::uint64_t offset) const {
    if (offset < from_ || offset >= until_) return offset;
    const auto next = std::ranges::lower_bound(positions_, offset);
    return next != positions_.end() && *next < until_ ? *next : until_;
}

}  // namespace pelorin
