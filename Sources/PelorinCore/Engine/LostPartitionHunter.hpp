#pragma once
// The volumes that can be found on a raw source: the live partition table's partitions, those
// only the backup GPT at the end of the disk still records, and lost or deleted volumes whose
// boot sector or superblock still lies at a well-known or evenly spaced offset. Each place's
// header names the file system, its size and a label. Reads only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PelorinCore/Engine/DiscoveredVolumeCandidate.hpp"

namespace pelorin::LostPartitionHunter {

// One candidate per byte offset, sorted by offset; the earlier phase wins an offset (active
// partitions, then backup-GPT partitions, then lost volumes). Offsets on the regular grid are
// probed up to `maxScanBytes`; the well-known ones wherever the source reaches. `sourceFD` is used
// when present and not negative and is never closed; otherwise `sourcePath` is opened read-only.
// A cancellation ends the hunt with what was found so far.
std::vector<DiscoveredVolumeCandidate> hunt(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                            std::uint64_t maxScanBytes, const std::function<bool()>& shouldCancel);

// Writes the NTFS volume of the deleted-entry fixture, without its partition table, after
// `lostOffsetBytes` zero bytes. Throws std::invalid_argument for a negative offset and
// std::system_error when a file cannot be written or read.
std::filesystem::path createSyntheticLostNTFSPartitionImage(const std::filesystem::path& at,
                                                            std::int64_t lostOffsetBytes);

}  // namespace pelorin::LostPartitionHunter
