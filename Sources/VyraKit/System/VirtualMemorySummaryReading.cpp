/*
 * Merges kernel memory figures with an optional sibling status into one summary. A present status
 * supplies the disk, pool and frozen-process fields and is weighed against the kernel for memory
 * and swap. Without one, the kernel figures stand alone, a scan supplies the sparse disks, and the
 * remaining sibling fields are zero or empty.
 */
#include "VyraKit/System/VirtualMemorySummaryReading.hpp"

#include <algorithm>

namespace vyra {

namespace {

// Zero and negative figures count as not reported: a status of 0 gives the kernel's figure, while
// 1 already wins over it.
std::int64_t statusOrKernel(std::int64_t status, std::int64_t kernel) { return status >= 1 ? status : kernel; }

}  // namespace

// The age of the status is not examined here; its mere presence selects the first branch and sets
// `isKestrinRunning`. Without a status `scanSparseDisks` must hold a callable, since calling an
// empty std::function throws.
VyraVirtualMemorySummary summarizeVirtualMemory(const KernelMemoryFigures& kernel,
                                                const std::optional<KestrinLiveStatus>& status,
                                                const std::function<KestrinSparseDisks()>& scanSparseDisks) {
    if (status) {
        const auto& s = *status;
        // Swap takes the larger figure of the two sources, field by field: 2 GiB from the kernel
        // and 6 GiB from the status give 6 GiB. Total and used are chosen separately and may come
        // from different sources. Encryption and pressure come from the status alone, even where
        // the kernel figures differ.
        return {
            .physicalTotalBytes = statusOrKernel(s.physicalTotalBytes, kernel.physicalTotal),
            .physicalUsedBytes = statusOrKernel(s.physicalUsedBytes, kernel.physicalUsed),
            .compressedBytes = statusOrKernel(s.compressedBytes, kernel.compressed),
            .swapTotalBytes = std::max(kernel.swapTotal, s.swapTotalBytes),
            .swapUsedBytes = std::max(kernel.swapUsed, s.swapUsedBytes),
            .swapFileCount = s.swapFileCount,
            .swapEncrypted = s.swapEncrypted,
            .pressureLevel = s.pressureLevel,
            .isKestrinRunning = true,
            .activeDiskPoolCount = s.activeDiskPoolCount,
            .diskPoolVirtualBytes = s.diskPoolVirtualBytes,
            .diskPoolActualDiskBytes = s.diskPoolActualDiskBytes,
            .diskPoolNames = s.diskPoolNames,
            .mountedSparseDiskCount = s.mountedSparseDiskCount,
            .sparseDiskVirtualBytes = s.sparseDiskVirtualBytes,
            .sparseDiskActualBytes = s.sparseDiskActualBytes,
            .sparseDiskNames = s.sparseDiskNames,
            .mountedRAMDiskCount = s.mountedRAMDiskCount,
            .ramDiskTotalBytes = s.ramDiskTotalBytes,
            .ramDiskNames = s.ramDiskNames,
            .frozenAppCount = s.frozenAppCount,
            .frozenPIDs = s.frozenPIDs,
            .reclaimedFromFrozenBytes = s.reclaimedFromFrozenBytes,
        };
    }
    const auto sparse = scanSparseDisks();
    // `swapFileCount` is 0 in this branch even when the kernel reports swap in use, so it cannot
    // serve as a test for swap.
    return {
        .physicalTotalBytes = kernel.physicalTotal,
        .physicalUsedBytes = kernel.physicalUsed,
        .compressedBytes = kernel.compressed,
        .swapTotalBytes = kernel.swapTotal,
        .swapUsedBytes = kernel.swapUsed,
        .swapFileCount = 0,
        .swapEncrypted = kernel.swapEncrypted,
        .pressureLevel = kernel.pressureLevel,
        .isKestrinRunning = false,
        .activeDiskPoolCount = 0,
        .diskPoolVirtualBytes = 0,
        .diskPoolActualDiskBytes = 0,
        .diskPoolNames = {},
        .mountedSparseDiskCount = sparse.count,
        .sparseDiskVirtualBytes = sparse.totalCapacityBytes,
        .sparseDiskActualBytes = sparse.usedBytes,
        .sparseDiskNames = sparse.names,
        .mountedRAMDiskCount = 0,
        .ramDiskTotalBytes = 0,
        .ramDiskNames = {},
        .frozenAppCount = 0,
        .frozenPIDs = {},
        .reclaimedFromFrozenBytes = 0,
    };
}

}  // namespace vyra
