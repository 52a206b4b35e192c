#pragma once
// The kernel's cumulative I/O counters of a block device, from /sys/block/<name>/stat. (The SCSI
// error counter of the device is read through the ledger of the system's own commands.)

#include <cstdint>
#include <optional>
#include <string_view>

#include "HostPlatform/HostBackend.hpp"

namespace host {

struct BlockStatistics {
    std::uint64_t readOperations = 0;
    std::uint64_t readSectors = 0;  // always 512-byte units, whatever the device's block size
    std::uint64_t readMilliseconds = 0;
    std::uint64_t writeOperations = 0;
    std::uint64_t writeSectors = 0;
    std::uint64_t writeMilliseconds = 0;
};

// Nothing when the stat file is missing or holds fewer than the eight classic fields.
std::optional<BlockStatistics> readBlockStatistics(const LinuxRoot& root, std::string_view kernelName);

}  // namespace host
