#pragma once
// One volume the lost partition hunter found on a raw source, with what its header says of it.

#include <cstdint>
#include <functional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "PelorinCore/Engine/VolumeDiscoveryStatus.hpp"

namespace pelorin {

struct DiscoveredVolumeCandidate {
    // A file-system prefix and the byte offset: "ntfs-1048576", or "bgpt-…" for a backup-GPT
    // partition whose file system was not recognised.
    std::string id;
    std::string fileSystem;  // "NTFS", "ExFAT", "FAT32", "APFS", "HFS+", "ext4", "ext2/3" or "GPT"
    std::string label;
    std::uint64_t byteOffset = 0;
    std::uint64_t estimatedBytes = 0;  // never beyond the end of the source
    VolumeDiscoveryStatus status = VolumeDiscoveryStatus::activePartition;
    std::string notes;  // one line of header facts

    bool operator==(const DiscoveredVolumeCandidate&) const = default;
};

void toJson(host::Json& out, const DiscoveredVolumeCandidate& value);
void fromJson(const host::Json& in, DiscoveredVolumeCandidate& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::DiscoveredVolumeCandidate> {
    std::size_t operator()(const pelorin::DiscoveredVolumeCandidate& value) const;
};
