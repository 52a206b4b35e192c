#pragma once
// Deleted files of NTFS volumes on a raw source: master file table records no longer in use that
// still name a file and its data, with their folder paths rebuilt from the directory records that
// survive. Content comes from the record itself (resident data) or from its data runs. Never
// writes to the source.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/DeletedEntryScan.hpp"
#include "PelorinCore/Engine/NTFSVBR.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::NTFSDeletedEntryScanner {

// `maxMFTRecords` bounds the records read per volume.
std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxMFTRecords,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound);

// The geometry of an NTFS boot sector; nothing for anything else.
std::optional<NTFSVBR> parseVBR(std::span<const std::uint8_t> bytes);

// The fixtures' contents unless the caller gives others.
inline constexpr std::string_view defaultPayload = "%PDF-1.4\nPelorin NTFS MFT Recovery Verified!\n%%EOF";
inline constexpr std::string_view defaultResidentPayload = "Tiny resident NTFS MFT file recovered!";

// Writes a 1,130,496-byte image: an MBR whose one partition, at 1 MiB, is an NTFS volume whose
// MFT holds, below `folderName`, the deleted `fileName` with `payload` in cluster 12 and the
// deleted `residentFileName` with `residentPayload` inside its record. Throws std::length_error
// for a name of more than 255 UTF-16 units or a payload that does not fit the record,
// std::system_error when the image cannot be written.
std::filesystem::path createSyntheticDeletedNTFSImage(const std::filesystem::path& at, const std::string& folderName,
                                                      const std::string& fileName,
                                                      std::span<const std::uint8_t> payload,
                                                      const std::string& residentFileName,
                                                      std::span<const std::uint8_t> residentPayload);
// The same with the default payloads.
std::filesystem::path createSyntheticDeletedNTFSImage(const std::filesystem::path& at, const std::string& folderName,
                                                      const std::string& fileName, const std::string& residentFileName);

// Writes a 1,146,880-byte image like the one above without the resident file, whose deleted
// `fileName` lies in two runs: `cluster1Data` in cluster 12 and `cluster2Data` in cluster 16,
// filler in between.
std::filesystem::path createSyntheticFragmentedNTFSImage(const std::filesystem::path& at, const std::string& folderName,
                                                         const std::string& fileName,
                                                         std::span<const std::uint8_t> cluster1Data,
                                                         std::span<const std::uint8_t> cluster2Data);

// Replaces the last two bytes of each sector of a record with the values the update sequence
// array keeps for them. A record whose array is malformed is left as it is.
void applyUSAFixup(std::span<std::uint8_t> record, std::int64_t bytesPerSector);

struct DirectoryRecord {
    std::string name;
    std::uint64_t parentRecordIndex = 0;
};
using DirectoryMap = std::map<std::uint64_t, DirectoryRecord>;

// The file's path below the root, as far as the known directories reach; loops and chains deeper
// than 16 folders end it.
std::string reconstructRelativePath(const std::string& fileName, std::uint64_t parentRef,
                                    const DirectoryMap& directoryMap);

}  // namespace pelorin::NTFSDeletedEntryScanner
