#pragma once
// The geometry of a FAT32 volume as its boot sector gives it. Offsets are relative to the volume's
// first byte.

#include <cstdint>
#include <optional>

namespace pelorin {

struct FAT32BPB {
    std::int64_t bytesPerSector = 0;     // 512, 1024, 2048 or 4096
    std::int64_t sectorsPerCluster = 0;  // a power of two up to 128
    std::int64_t reservedSectors = 0;    // before the first FAT
    std::int64_t numFATs = 0;            // 1 to 4
    std::int64_t fatSizeSectors = 0;     // per FAT
    std::uint32_t rootCluster = 0;       // 2 or above
    std::uint32_t totalSectors = 0;      // of the whole volume; 0 when the boot sector does not say

    std::int64_t clusterSizeBytes() const;
    std::uint64_t fatRegionOffset() const;  // the first FAT
    std::uint64_t dataRegionOffset() const;  // cluster 2
    // Clusters 0 and 1 have no place of their own and map to the data region's start. Absent when
    // the offset does not fit in 64 bits.
    std::optional<std::uint64_t> byteOffset(std::uint32_t forCluster) const;
    // The cluster's entry in the first FAT; absent when the FAT has no entry for it.
    std::optional<std::uint64_t> fatEntryByteOffset(std::uint32_t forCluster) const;
    // The volume's own size; absent when the boot sector does not state it.
    std::optional<std::uint64_t> volumeByteLength() const;

    bool operator==(const FAT32BPB&) const = default;
};

}  // namespace pelorin
