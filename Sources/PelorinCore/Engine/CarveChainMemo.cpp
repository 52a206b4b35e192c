#include "PelorinCore/Engine/CarveChainMemo.hpp"

namespace pelorin {
namespace {

constexpr std::uint64_t block = 4096;

}  // namespace

std::optional<CarveChainMemo::Stop> CarveChainMemo::stopAfter(Chain chain, std::uint64_t detail, std::uint64_t at,
                                                              std::uint64_t limit) const {
    const auto found = stops_.find({at, chain, detail});
    if (found == stops_.end() || found->second.at <= at || found->second.at > limit) return std::nullopt;
    return found->second;
}

void CarveChainMemo::forgetBefore(std::uint64_t offset) {
    stops_.erase(stops_.begin(), stops_.lower_bound({offset, Chain{}, 0}));
}

void CarveChainMemo::Trail::pass(std::uint64_t at) {
    if (passed_.empty() || passed_.back() / block != at / block) passed_.push_back(at);
}

void CarveChainMemo::Trail::stop(Stop stop) {
    for (const std::uint64_t at : passed_) memo_.stops_.insert_or_assign({at, chain_, detail_}, stop);
    passed_.clear();
}

}  // namespace pelorin
