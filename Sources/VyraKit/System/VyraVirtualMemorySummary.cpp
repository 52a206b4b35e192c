/*
 * Derives totals, percentages and short display texts from the raw figures of one memory snapshot.
 * The sums build on each other: expansion capacity plus swap gives the virtual total, and physical
 * memory on top gives the effective total. Percentages and texts are computed from those sums at
 * each call and nothing is cached, so changing one total changes every figure built on it.
 */
#include "VyraKit/System/VyraVirtualMemorySummary.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "HostPlatform/SaturatingMath.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace vyra {

namespace {

std::int64_t add(std::int64_t a, std::int64_t b) { return host::saturatingAdd(a, b); }

double percentOf(std::int64_t part, std::int64_t whole) {
    if (whole < 1) return 0;
    // The clamp holds figures that disagree within bounds: 3 of 4 gives 75, while 5 of 4 gives 100
    // instead of 125.
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole) * 100, 0.0, 100.0);
}

std::string format(std::int64_t bytes) { return VyraByteFormatter::format(bytes); }

}  // namespace

bool VyraVirtualMemorySummary::isSwapActive() const { return swapUsedBytes >= 1 || swapTotalBytes >= 1; }

bool VyraVirtualMemorySummary::isKestrinVirtualExpansionActive() const {
    return activeDiskPoolCount >= 1 || mountedSparseDiskCount >= 1 || mountedRAMDiskCount >= 1;
}

bool VyraVirtualMemorySummary::isAnyVirtualMemoryActive() const {
    // Swap counts here only once it is used. Reserved but empty swap makes isSwapActive true and
    // leaves this false.
    return isKestrinVirtualExpansionActive() || swapUsedBytes >= 1;
}

std::int64_t VyraVirtualMemorySummary::totalKestrinVirtualCapacityBytes() const {
    return add(add(diskPoolVirtualBytes, sparseDiskVirtualBytes), ramDiskTotalBytes);
}

std::int64_t VyraVirtualMemorySummary::totalVirtualAllocatedBytes() const {
    // The larger swap figure is taken so that swap in use is covered even when the reported total
    // is smaller: total 1 GB with 2 GB used counts as 2 GB.
    return add(totalKestrinVirtualCapacityBytes(), std::max(swapTotalBytes, swapUsedBytes));
}

std::int64_t VyraVirtualMemorySummary::totalVirtualUsedBytes() const {
    return add(add(add(swapUsedBytes, diskPoolActualDiskBytes), sparseDiskActualBytes), ramDiskTotalBytes);
}

std::int64_t VyraVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const {
    return add(physicalTotalBytes, totalVirtualAllocatedBytes());
}

std::int64_t VyraVirtualMemorySummary::totalEffectiveUsedBytes() const {
    return add(physicalUsedBytes, totalVirtualUsedBytes());
}

double VyraVirtualMemorySummary::physicalUsedPercent() const { return percentOf(physicalUsedBytes, physicalTotalBytes); }

double VyraVirtualMemorySummary::swapUsedPercent() const { return percentOf(swapUsedBytes, swapTotalBytes); }

double VyraVirtualMemorySummary::virtualUsedPercent() const {
    return percentOf(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

std::string VyraVirtualMemorySummary::virtualSpaceUsageText() const {
    const auto allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) return "0 B";
    return format(totalVirtualUsedBytes()) + " / " + format(allocated);
}

std::string VyraVirtualMemorySummary::compactVirtualUsedToken() const {
    constexpr double G = 1e9;
    constexpr double M = 1e6;
    const auto used = totalVirtualUsedBytes();
    const auto allocated = totalVirtualAllocatedBytes();
    // Units are decimal: 512,000,000 bytes is 0.512 G and becomes "512M", while 12,340,000,000
    // becomes "12.3G".
    if (used >= 1) {
        const double x = static_cast<double>(used) / G;
        if (x >= 100) return fmt::format("{:.0f}G", x);
        if (x >= 1) return fmt::format("{:.1f}G", x);
        return fmt::format("{:.0f}M", static_cast<double>(used) / M);
    }
    if (allocated < 1) return "0G";
    const double a = static_cast<double>(allocated) / G;
    // Allocated sizes drop the decimal from 10 G up, used sizes only from 100 G, so 12,340,000,000
    // allocated reads "12G".
    return a >= 10 ? fmt::format("{:.0f}G", a) : fmt::format("{:.1f}G", a);
}

std::string VyraVirtualMemorySummary::compactBadgeText() const {
    std::vector<std::string> parts;
    if (activeDiskPoolCount >= 1) parts.push_back("Pool " + format(diskPoolVirtualBytes));
    if (mountedSparseDiskCount >= 1) parts.push_back("vDisk " + format(sparseDiskVirtualBytes));
    if (mountedRAMDiskCount >= 1) parts.push_back("RAMDisk " + format(ramDiskTotalBytes));
    if (swapUsedBytes >= 1) {
        parts.push_back("Swap " + format(swapUsedBytes));
    } else if (swapTotalBytes >= 1 && parts.empty()) {
        parts.push_back("Swap 0 B / " + format(swapTotalBytes));
    }
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : " + ") + part;
    return text;
}

}  // namespace vyra
