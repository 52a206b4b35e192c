#pragma once
// The kernel's memory figures on Linux, read from a root folder (/ on this machine, a fake tree in tests):
// physical memory from /proc/meminfo (used = total − available, as `free` counts it; compressed = zswap's pool),
// swap from /proc/swaps (encrypted when every swap area, partition or file, lies on a dm-crypt mapping, directly or
// under a logical volume, as /sys/block/dm-*/dm/uuid tells), and the pressure level from the memory pressure stall
// figures of /proc/pressure/memory.

#include <cstdint>
#include <string>

#include "HostPlatform/HostBackend.hpp"

namespace vyra {

struct KernelMemoryFigures {
    std::int64_t physicalTotal = 0;
    std::int64_t physicalUsed = 0;
    std::int64_t compressed = 0;
    std::int64_t swapTotal = 0;
    std::int64_t swapUsed = 0;
    bool swapEncrypted = true;
    std::string pressureLevel = "normal";
};

// Each source that cannot be read leaves its fallback: no memory figures, no swap (counted as encrypted),
// "normal" pressure.
KernelMemoryFigures readKernelMemoryAndSwap(const host::LinuxRoot& root = {});

// "critical" when tasks were fully stalled on memory for 10 % or more of the last 10 seconds, or partly for
// 50 % or more; "warning" from 10 % partly stalled; else "normal".
std::string pressureLevelOfStalls(double someAverage10, double fullAverage10);

}  // namespace vyra
