#pragma once
// Reading a GUID partition table from a header at a given place: the primary one after the
// protective MBR, or the backup one in the source's last sector. Header and entry CRCs are not
// checked, so a table whose checksums were damaged still names its partitions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin::GPTPartitionArray {

struct Entry {
    std::uint32_t index = 0;  // zero-based, in the entry array
    std::string name;         // empty when the entry has none
    std::uint64_t byteOffset = 0;
    std::uint64_t byteLength = 0;  // clipped at the end of the source
};

// The used entries of the table whose header lies at `headerOffset`, sectors being `sectorSize`
// bytes; absent when the source is too small for a table at that sector size, or when no header
// or entry array can be read there. At most the first 128 entries are examined.
std::optional<std::vector<Entry>> readEntries(int fd, std::uint64_t total, std::int64_t blockSize,
                                              std::uint64_t headerOffset, std::uint64_t sectorSize);

}  // namespace pelorin::GPTPartitionArray
