#pragma once
// Deleted files of exFAT volumes on a raw source. The directory tree is walked breadth-first from
// the root, following directory clusters through the FAT, or as consecutive clusters for a
// directory stored without a FAT chain; every entry set whose File entry is marked deleted and that
// still names a first cluster and a length becomes an item, its content taken to lie contiguously
// from that cluster. Never writes to the source.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PelorinCore/Engine/DeletedEntryScan.hpp"
#include "PelorinCore/Engine/ExFATVBR.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::ExFATDeletedEntryScanner {

// `maxClustersToScan` bounds the distinct directory clusters read per volume.
std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxClustersToScan,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound);

// The geometry of an exFAT boot sector; nothing for anything else.
std::optional<ExFATVBR> parseVBR(std::span<const std::uint8_t> bytes);

// Writes a 1,097,728-byte image: an MBR whose one partition, at 1 MiB, is an exFAT volume without
// FAT whose root directory holds one deleted file, `fileName`, with `payload` as its content in
// cluster 3. Throws std::length_error for a name of more than 255 UTF-16 units, std::system_error
// when the image cannot be written.
std::filesystem::path createSyntheticDeletedExFATMBRImage(const std::filesystem::path& at, const std::string& fileName,
                                                          std::span<const std::uint8_t> payload);

}  // namespace pelorin::ExFATDeletedEntryScanner
