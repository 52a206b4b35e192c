#pragma once
// How a virtual-memory summary is put together: the kernel's figures, merged with a fresh status of the memory
// sibling when there is one, or else completed with the sibling's mounted sparse disks found by scanning.

#include <functional>
#include <optional>

#include "VyraKit/System/KernelMemoryFigures.hpp"
#include "VyraKit/System/KestrinLiveStatus.hpp"
#include "VyraKit/System/KestrinSparseDisks.hpp"
#include "VyraKit/System/VyraVirtualMemorySummary.hpp"

namespace vyra {

// A status counts when it is at most this many seconds away from the reading time, either way.
inline constexpr double kKestrinStatusMaxAgeSeconds = 18;

// `scanSparseDisks` runs only without a status.
VyraVirtualMemorySummary summarizeVirtualMemory(const KernelMemoryFigures& kernel,
                                                const std::optional<KestrinLiveStatus>& status,
                                                const std::function<KestrinSparseDisks()>& scanSparseDisks);

}  // namespace vyra
