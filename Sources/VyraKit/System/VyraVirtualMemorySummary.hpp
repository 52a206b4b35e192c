#pragma once
// One snapshot of the machine's memory as the suite shows it: physical memory, compression, swap and pressure,
// with the memory sibling's expansions (disk pools, sparse-bundle disks, RAM disks, frozen applications), and
// the totals, percentages and short texts the memory widgets show. Sums stick at the type's bounds.

#include <cstdint>
#include <string>
#include <vector>

namespace vyra {

struct VyraVirtualMemorySummary {
    std::int64_t physicalTotalBytes;
    std::int64_t physicalUsedBytes;
    std::int64_t compressedBytes;
    std::int64_t swapTotalBytes;
    std::int64_t swapUsedBytes;
    std::int64_t swapFileCount;
    bool swapEncrypted;
    std::string pressureLevel;  // "normal", "warning", "critical", or the memory sibling's own word
    bool isKestrinRunning;
    std::int64_t activeDiskPoolCount;
    std::int64_t diskPoolVirtualBytes;
    std::int64_t diskPoolActualDiskBytes;
    std::vector<std::string> diskPoolNames;
    std::int64_t mountedSparseDiskCount;
    std::int64_t sparseDiskVirtualBytes;
    std::int64_t sparseDiskActualBytes;
    std::vector<std::string> sparseDiskNames;
    std::int64_t mountedRAMDiskCount;
    std::int64_t ramDiskTotalBytes;
    std::vector<std::string> ramDiskNames;
    std::int64_t frozenAppCount;
    std::vector<std::int32_t> frozenPIDs;
    std::int64_t reclaimedFromFrozenBytes;

    bool isSwapActive() const;
    bool isKestrinVirtualExpansionActive() const;
    bool isAnyVirtualMemoryActive() const;
    std::int64_t totalKestrinVirtualCapacityBytes() const;
    std::int64_t totalVirtualAllocatedBytes() const;
    // A RAM disk counts as wholly used.
    std::int64_t totalVirtualUsedBytes() const;
    std::int64_t totalEffectiveMemoryCapacityBytes() const;
    std::int64_t totalEffectiveUsedBytes() const;
    // 0 to 100; 0 when there is nothing to divide by.
    double physicalUsedPercent() const;
    double swapUsedPercent() const;
    double virtualUsedPercent() const;
    // "1.5 MB / 4.00 GB"; "0 B" with nothing allocated.
    std::string virtualSpaceUsageText() const;
    // "3.2G", "150G", "512M"; with nothing used the allocated size ("8.0G", "16G"), else "0G".
    std::string compactVirtualUsedToken() const;
    // "Pool 2.00 GB + Swap 1.5 MB"; "Swap 0 B / 2.15 GB" when only unused swap space exists.
    std::string compactBadgeText() const;

    friend bool operator==(const VyraVirtualMemorySummary&, const VyraVirtualMemorySummary&) = default;
};

}  // namespace vyra
