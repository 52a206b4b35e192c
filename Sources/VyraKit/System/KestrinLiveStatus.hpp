#pragma once
// What the memory sibling knows about the machine's memory: physical memory, compression, swap and pressure, its
// disk pools, sparse-bundle disks and RAM disks, the applications it froze, and its offload run.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/System/KestrinOffloadLiveProgress.hpp"

namespace vyra {

struct KestrinLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    double usedPercent = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapFileCount = 0;
    bool swapEncrypted = false;
    std::string pressureLevel;
    std::int64_t healthScore = 0;
    std::int64_t activeDiskPoolCount = 0;
    std::int64_t diskPoolVirtualBytes = 0;
    std::int64_t diskPoolActualDiskBytes = 0;
    std::vector<std::string> diskPoolNames;
    std::int64_t mountedSparseDiskCount = 0;
    std::int64_t sparseDiskVirtualBytes = 0;
    std::int64_t sparseDiskActualBytes = 0;
    std::vector<std::string> sparseDiskNames;
    std::int64_t mountedRAMDiskCount = 0;
    std::int64_t ramDiskTotalBytes = 0;
    std::vector<std::string> ramDiskNames;
    std::int64_t frozenAppCount = 0;
    std::vector<std::int32_t> frozenPIDs;
    std::int64_t reclaimedFromFrozenBytes = 0;
    std::optional<KestrinOffloadLiveProgress> offloadProgress;

    // The counts decide, whatever the byte fields hold.
    bool hasVirtualDiskExpansion() const;
    // Pools and sparse disks, not RAM disks; the sums stick at the type's bounds.
    std::int64_t totalVirtualPoolCapacityBytes() const;
    std::int64_t totalVirtualDiskActualBytes() const;

    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    friend bool operator==(const KestrinLiveStatus&, const KestrinLiveStatus&) = default;
};

void toJson(host::Json& out, const KestrinLiveStatus& value);
void fromJson(const host::Json& in, KestrinLiveStatus& value);

}  // namespace vyra
