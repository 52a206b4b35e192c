/*
 * Turns cluster numbers into byte positions within an exFAT volume from the boot sector's geometry
 * alone, reading nothing itself. Heap offsets and the volume length use checked 64-bit arithmetic
 * and come back empty when they overflow, while a FAT lookup is refused for a cluster outside the
 * heap.
 */
#include "PelorinCore/Engine/ExFATVBR.hpp"

#include "PelorinCore/Engine/CheckedArithmetic.hpp"

namespace pelorin {
namespace {

constexpr std::uint64_t fatEntryBytes = 4;

std::uint64_t unsignedValue(std::int64_t value) { return static_cast<std::uint64_t>(value); }

}  // namespace

std::int64_t ExFATVBR::clusterSizeBytes() const { return bytesPerSector * sectorsPerCluster; }

std::optional<std::uint64_t> ExFATVBR::byteOffset(std::uint32_t forCluster) const {
    const auto heap = checkedMultiply<std::uint64_t>(clusterHeapOffsetSectors, unsignedValue(bytesPerSector));
    if (!heap || forCluster < 2) return heap;
    // The heap begins with cluster 2: if it starts at byte 65,536 and clusters hold 4,096 bytes,
    // cluster 5 lies at 65,536 + 3 * 4,096 = 77,824.
    const auto intoHeap = checkedMultiply<std::uint64_t>(forCluster - 2, unsignedValue(clusterSizeBytes()));
    return intoHeap ? checkedAdd(*heap, *intoHeap) : std::nullopt;
}

std::optional<std::uint64_t> ExFATVBR::fatEntryByteOffset(std::uint32_t forCluster) const {
    if (fatOffsetSectors == 0 || fatLengthSectors == 0 || !isHeapCluster(forCluster)) return std::nullopt;
    const std::uint64_t entry = fatEntryBytes * forCluster;
    // The whole four-byte entry must fit in the FAT. A 32-bit sector count times at most 4,096
    // stays far below 2^64, so plain multiplication is enough here.
    if (entry + fatEntryBytes > std::uint64_t{fatLengthSectors} * unsignedValue(bytesPerSector)) return std::nullopt;
    return std::uint64_t{fatOffsetSectors} * unsignedValue(bytesPerSector) + entry;
}

std::optional<std::uint64_t> ExFATVBR::volumeByteLength() const {
    if (volumeLengthSectors == 0) return std::nullopt;
    return checkedMultiply<std::uint64_t>(volumeLengthSectors, unsignedValue(bytesPerSector));
}

// Compared in 64 bits, so that a cluster count near 2^32 does not wrap.
bool ExFATVBR::isHeapCluster(std::uint64_t cluster) const {
    return cluster >= 2 && cluster < std::uint64_t{clusterCount} + 2;
}

}  // namespace pelorin
