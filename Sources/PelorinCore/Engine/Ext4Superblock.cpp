/*
 * Counts a volume's block groups, capped so that a damaged block count cannot make loops over the
 * groups run very long.
 */
#include "PelorinCore/Engine/Ext4Superblock.hpp"

#include <algorithm>

namespace pelorin {
namespace {

constexpr std::uint64_t mostGroups = 1024;

}  // namespace

std::uint64_t Ext4Superblock::groupCount() const {
    if (blocksPerGroup == 0) return 0;
    // A partial last group counts too: 100,000 blocks at 32,768 per group give 4.
    const std::uint64_t groups = totalBlocks / blocksPerGroup + (totalBlocks % blocksPerGroup != 0 ? 1 : 0);
    return std::min(groups, mostGroups);
}

}  // namespace pelorin
