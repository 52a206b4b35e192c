/*
 * Turns the boot sector's counts into bytes: with 8 sectors of 512, cluster 786,432 starts at
 * 3,221,225,472.
 */
#include "PelorinCore/Engine/NTFSVBR.hpp"

#include "PelorinCore/Engine/CheckedArithmetic.hpp"

namespace pelorin {

std::int64_t NTFSVBR::clusterSizeBytes() const { return bytesPerSector * sectorsPerCluster; }

std::optional<std::uint64_t> NTFSVBR::mftByteOffset() const {
    return checkedMultiply(mftStartCluster, static_cast<std::uint64_t>(clusterSizeBytes()));
}

}  // namespace pelorin
