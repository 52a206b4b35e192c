/*
 * Converts FAT32 geometry into byte offsets within the volume, whose regions follow one another:
 * reserved sectors, the FATs, then the data clusters. With 512-byte sectors, 32 reserved and two
 * FATs of 8 sectors, the first FAT starts at 16,384 and the data at 24,576.
 */
#include "PelorinCore/Engine/FAT32BPB.hpp"

#include "PelorinCore/Engine/CheckedArithmetic.hpp"

namespace pelorin {
namespace {

constexpr std::uint64_t fatEntryBytes = 4;

std::uint64_t unsignedValue(std::int64_t value) { return static_cast<std::uint64_t>(value); }

}  // namespace

std::int64_t FAT32BPB::clusterSizeBytes() const { return bytesPerSector * sectorsPerCluster; }

std::uint64_t FAT32BPB::fatRegionOffset() const {
    return unsignedValue(reservedSectors) * unsignedValue(bytesPerSector);
}

std::uint64_t FAT32BPB::dataRegionOffset() const {
    return (unsignedValue(reservedSectors) + unsignedValue(numFATs) * unsignedValue(fatSizeSectors)) *
           unsignedValue(bytesPerSector);
}

std::optional<std::uint64_t> FAT32BPB::byteOffset(std::uint32_t forCluster) const {
    if (forCluster < 2) return dataRegionOffset();
    // Numbering starts at 2, so with 4,096-byte clusters cluster 3 lies 4,096 bytes into the data
    // region.
    const auto intoData = checkedMultiply<std::uint64_t>(forCluster - 2, unsignedValue(clusterSizeBytes()));
    return intoData ? checkedAdd(dataRegionOffset(), *intoData) : std::nullopt;
}

std::optional<std::uint64_t> FAT32BPB::fatEntryByteOffset(std::uint32_t forCluster) const {
    if (forCluster < 2 || fatSizeSectors == 0) return std::nullopt;
    const std::uint64_t entry = fatEntryBytes * forCluster;
    // The whole entry must fit: a 4,096-byte FAT holds 1,024 entries, so cluster 1,023 is the last
    // one with an offset.
    if (entry + fatEntryBytes > unsignedValue(fatSizeSectors) * unsignedValue(bytesPerSector)) return std::nullopt;
    return fatRegionOffset() + entry;
}

std::optional<std::uint64_t> FAT32BPB::volumeByteLength() const {
    if (totalSectors == 0) return std::nullopt;
    return std::uint64_t{totalSectors} * unsignedValue(bytesPerSector);
}

}  // namespace pelorin
