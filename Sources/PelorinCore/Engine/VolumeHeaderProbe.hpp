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

struct HeaderProbe {
    // Absent when the 2,048 bytes at the offset cannot be read whole or hold no volume's header.
    std::optional<DiscoveredVolumeCandidate> candidate;
    // The offset held the copy of an ext superblock that a later block group keeps: it belongs to
    // the volume that begins here, and is no volume of its own.
    std::optional<std::uint64_t> backupOfVolumeAt;
};

HeaderProbe probeVolumeHeader(int fd, std::uint64_t offset, std::uint64_t totalSize, std::int64_t blockSize,
                              const ProbeFallback& fallback);

// The volume beginning at `volumeStart` as the backup superblock at `backupOffset` describes it, for
// when its primary superblock is gone.
std::optional<DiscoveredVolumeCandidate> volumeOfBackupSuperblock(int fd, std::uint64_t backupOffset,
                                                                  std::uint64_t volumeStart, std::uint64_t totalSize,
                                                                  std::int64_t blockSize,
                                                                  const ProbeFallback& fallback);

}  // namespace pelorin::LostPartitionHunter
