#pragma once
// The geometry of an exFAT volume as its boot sector gives it. Offsets are relative to the volume's
// first byte.

#include <cstdint>
#include <optional>

namespace pelorin {

struct ExFATVBR {
    std::int64_t bytesPerSector = 0;             // 512 to 4,096
    std::int64_t sectorsPerCluster = 0;          // 1 to 2^20
    std::uint32_t fatOffsetSectors = 0;          // 0: no FAT is consulted
    std::uint32_t fatLengthSectors = 0;          // 0: no FAT is consulted
    std::uint32_t clusterHeapOffsetSectors = 0;  // where cluster 2 starts
    std::uint32_t clusterCount = 0;
    std::uint32_t rootDirectoryCluster = 0;  // 2 or above
    std::uint64_t volumeLengthSectors = 0;   // 0 when the boot sector does not say

    // At most 2^25 bytes.
    std::int64_t clusterSizeBytes() const;
    // Clusters 0 and 1 have no place of their own and map to the cluster heap's start. Absent when
    // the offset does not fit in 64 bits.
    std::optional<std::uint64_t> byteOffset(std::uint32_t forCluster) const;
    // The cluster's FAT entry; absent without a FAT, or when the cluster or its entry lies outside it.
    std::optional<std::uint64_t> fatEntryByteOffset(std::uint32_t forCluster) const;
    // The volume's own size; absent when the boot sector does not state it or it does not fit in
    // 64 bits.
    std::optional<std::uint64_t> volumeByteLength() const;
    // Whether a cluster number names a cluster of the heap.
    bool isHeapCluster(std::uint64_t cluster) const;

    bool operator==(const ExFATVBR&) const = default;
};

}  // namespace pelorin
