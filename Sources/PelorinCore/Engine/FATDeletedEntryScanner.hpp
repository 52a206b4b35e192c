#pragma once
// Deleted files of FAT32 volumes on a raw source. The directory tree is walked breadth-first from
// the root, following each directory's chain in the first FAT; every entry marked deleted that still
// names a first cluster and a size becomes an item. FAT frees a deleted file's chain, so its content
// is taken to lie contiguously from its first cluster. Never writes to the source.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PelorinCore/Engine/DeletedEntryScan.hpp"
#include "PelorinCore/Engine/FAT32BPB.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::FATDeletedEntryScanner {

// `maxClustersToScan` bounds the distinct directory clusters read per volume.
std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxClustersToScan,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound);

// The geometry of a FAT32 boot sector; nothing for anything else (FAT12/16 included).
std::optional<FAT32BPB> parseBPB(std::span<const std::uint8_t> bytes);

// A DOS date and time in the system's time zone; absent for a date without a month or day.
std::optional<std::chrono::system_clock::time_point> decodeDOSTimestamp(std::uint16_t time, std::uint16_t date);

// Writes a 40,960-byte FAT32 image whose root directory holds one deleted file, named `fileName`
// through long-name entries, with `payload` as its content in cluster 3. Throws std::system_error
// when the image cannot be written, std::length_error for a payload too large for a FAT32 file.
std::filesystem::path createSyntheticDeletedFAT32Image(const std::filesystem::path& at, const std::string& fileName,
                                                       std::span<const std::uint8_t> payload);

// One 32-byte directory entry's names. The short name keeps its stored case; a deleted entry's lost
// first letter reads as "_", and a base that is not ASCII reads as "FILE".
std::string decodeShortName(std::span<const std::uint8_t> entry, bool isDeleted);
// The code units a long-name entry holds, up to its first 0x0000 or 0xFFFF unit.
std::u16string decodeLFNFragment(std::span<const std::uint8_t> entry);

}  // namespace pelorin::FATDeletedEntryScanner
