/*
 * Keeps an ordered map from block offset, chain and detail to the stop of the walk that last
 * recorded that block. A Trail only buffers offsets in pass and goOnFrom; nothing reaches the map
 * until stop files one Stop under every buffered offset and empties the buffers. A walk that never
 * calls stop therefore leaves nothing behind for later ones.
 */
#include "PelorinCore/Engine/CarveChainMemo.hpp"

namespace pelorin {
namespace {

constexpr std::uint64_t block = 4096;
constexpr std::uint64_t joinedBlock = 64;

}  // namespace

std::optional<CarveChainMemo::Stop> CarveChainMemo::stopAfter(Chain chain, std::uint64_t detail, std::uint64_t at,
                                                              std::uint64_t limit) const {
    const auto found = stops_.find({at, chain, detail});
    // A stop at or behind the block is refused so that each jump moves the walk forward, and one
    // past `limit` is refused whole, not cut down to it.
    if (found == stops_.end() || found->second.at <= at || found->second.at > limit) return std::nullopt;
    return found->second;
}

void CarveChainMemo::forgetBefore(std::uint64_t offset) {
    // Chain{} and 0 are the smallest values of their key parts, so blocks exactly at `offset`
    // stay.
    stops_.erase(stops_.begin(), stops_.lower_bound({offset, Chain{}, 0}));
}

bool CarveChainMemo::stopBefore(Chain chain, std::uint64_t detail, std::uint64_t at) const {
    // For `at` = 10000 this looks at keys from 8192 up to, but not including, 10000.
    for (auto it = stops_.lower_bound({at / block * block, Chain{}, 0}); it != stops_.end() && std::get<0>(it->first) < at;
         ++it) {
        if (std::get<1>(it->first) == chain && std::get<2>(it->first) == detail) return true;
    }
    return false;
}

void CarveChainMemo::Trail::pass(std::uint64_t at) {
    if (passed_.empty() || passed_.back() / block != at / block) {
        joined_ = memo_.stopBefore(chain_, detail_, at);
        passed_.push_back(at);
    } else if (joined_ && passed_.back() / joinedBlock != at / joinedBlock) {
        // After a block at 8192, one at 8200 shares its 64 bytes and is left out, while one at
        // 8256 is recorded.
        passed_.push_back(at);
    }
}

std::optional<CarveChainMemo::Stop> CarveChainMemo::Trail::goOnFrom(std::uint64_t at, std::uint64_t limit) {
    auto known = memo_.stopAfter(chain_, detail_, at, limit);
    if (known) {
        wentOnFrom_.push_back(at);
        ++memo_.stopsTaken_;
    }
    return known;
}

void CarveChainMemo::Trail::stop(Stop stop) {
    for (const auto* blocks : {&passed_, &wentOnFrom_}) {
        for (const std::uint64_t at : *blocks) memo_.stops_.insert_or_assign({at, chain_, detail_}, stop);
    }
    passed_.clear();
    wentOnFrom_.clear();
}

}  // namespace pelorin
