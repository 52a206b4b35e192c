#pragma once
// The geometry of an NTFS volume as its boot sector gives it.

#include <cstdint>
#include <optional>

namespace pelorin {

struct NTFSVBR {
    std::int64_t bytesPerSector = 0;     // 512, 1024, 2048 or 4096
    std::int64_t sectorsPerCluster = 0;  // a power of two up to 128
    std::uint64_t mftStartCluster = 0;   // never 0
    std::int64_t mftRecordSize = 0;      // 512 to 16,384

    std::int64_t clusterSizeBytes() const;
    // Relative to the volume's start; absent when it does not fit in 64 bits.
    std::optional<std::uint64_t> mftByteOffset() const;

    bool operator==(const NTFSVBR&) const = default;
};

}  // namespace pelorin
