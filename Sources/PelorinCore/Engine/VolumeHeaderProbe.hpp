#pragma once
// Recognises the volume whose header lies at one offset of a raw source: NTFS, exFAT, FAT32,
// APFS, HFS+ or ext2/3/4, with its size, label and a line of header facts.

#include <cstdint>
#include <optional>
#include <string>

#include "PelorinCore/Engine/DiscoveredVolumeCandidate.hpp"

namespace pelorin::LostPartitionHunter {

// What the candidate takes when its header says nothing of its name or size.
struct ProbeFallback {
    VolumeDiscoveryStatus status;
    std::string name;
    std::uint64_t length;
};

// Nothing when the 2,048 bytes at `offset` cannot be read whole or hold no known header.
std::optional<DiscoveredVolumeCandidate> probeVolumeHeader(int fd, std::uint64_t offset, std::uint64_t totalSize,
                                                           std::int64_t blockSize, const ProbeFallback& fallback);

}  // namespace pelorin::LostPartitionHunter
