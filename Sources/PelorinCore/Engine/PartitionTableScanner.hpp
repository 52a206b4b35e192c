#pragma once
// Where volumes may start on a raw source: the whole source first (a volume written at offset 0
// with no table), then the partitions of the primary GPT or, when there is none, of the classic
// MBR table. Reads only; a damaged or missing table never fails, it just yields fewer slices.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PelorinCore/Engine/DiscoveredPartitionSlice.hpp"

namespace pelorin::PartitionTableScanner {

// Scans `sourceFD` when it is present and not negative, and leaves it open; otherwise opens
// `sourcePath` read-only for the scan. An unopenable path gives the empty list.
std::vector<DiscoveredPartitionSlice> discoverPartitionOffsets(const std::string& sourcePath,
                                                               std::optional<std::int32_t> sourceFD);
// Empty for a source below 512 bytes; otherwise the whole-source slice comes first.
std::vector<DiscoveredPartitionSlice> discoverPartitionOffsets(int fd);

// UTF-16LE code units from the start of `bytes`, up to the first zero unit.
std::string decodeUTF16LEName(std::span<const std::uint8_t> bytes);
// The first slice of each distinct start offset, in the given order.
std::vector<DiscoveredPartitionSlice> deduplicated(const std::vector<DiscoveredPartitionSlice>& slices);

}  // namespace pelorin::PartitionTableScanner
