#pragma once
// Where the file systems the tests format keep their own records, read from the images by the formats' own
// numbers (exFAT's as dump.exfat prints them), so that a test can make a medium fail there.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sample {

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // offset, length

// An exFAT volume's first sector of its allocation table, and the first cluster of its root folder, allocation
// bitmap and up-case table, by those names.
std::map<std::string, ByteRange> exfatRecords(const std::filesystem::path& image);

// Where an ext2/3/4 volume keeps the records of its groups, in blocks, as dumpe2fs prints them: group 0's "Block
// bitmap", "Inode bitmap" and "Inode table" (its first and last block), and where a second group keeps backups,
// its "Backup superblock" and "Group descriptors" (their first block), by those names; and "Block size".
std::map<std::string, std::uint64_t> extPlaces(const std::filesystem::path& image);

// Where a FAT12/16 volume keeps its root folder: after its reserved sectors and its tables.
ByteRange fatRootFolder(const std::filesystem::path& image);

// A copy of a formatted FAT12/16/32 image holding the folders A, A/B and A/B/C as mtools makes them, with 100
// empty files in B (more than its first cluster holds, so that C's cluster parts B's chain) and one in C. Written
// to `copy`; returns where B's last cluster is.
ByteRange fatWithFolders(const std::filesystem::path& image, const std::filesystem::path& copy);

// Where group `group` of an ext2/3/4 volume keeps the record dumpe2fs names `record` ("Block bitmap", "Group
// descriptor" with meta groups and "Group descriptors" without), as the first block it prints; none where the group
// keeps none.
std::optional<std::uint64_t> extGroupPlace(const std::filesystem::path& image, std::uint64_t group,
                                           const std::string& record);

// Copies of formatted images whose chains of clusters are crafted as a hostile medium's are: one that comes back
// on itself (two free clusters that point at each other) or one that runs through every free cluster to the
// volume's end. The exFAT root folder's entry of `type` (0x81 the bitmap, 0x82 the up-case table) is made to state
// 2^62 bytes in such a chain; a FAT32 root folder is made such a chain. Written to `crafted`, which is returned.
enum class CraftedChain { loop, throughEveryCluster };
std::filesystem::path exfatWithCraftedChain(const std::filesystem::path& image, unsigned char type, CraftedChain chain,
                                            const std::filesystem::path& crafted);
std::filesystem::path fat32WithCraftedRoot(const std::filesystem::path& image, CraftedChain chain,
                                           const std::filesystem::path& crafted);

// A copy of a formatted exFAT image whose boot sector states an allocation table that runs to the volume's end.
std::filesystem::path exfatWithLongTable(const std::filesystem::path& image, const std::filesystem::path& crafted);

// A copy of a formatted exFAT image with a folder "A" in its root folder, as its checker accepts it: a cluster of
// its own near the volume's end, marked in the bitmap; or, with a `chain`, a folder stating 2^62 bytes in such a
// chain from that cluster. Written to `crafted`; returns where the folder's first cluster is.
ByteRange exfatWithFolder(const std::filesystem::path& image, const std::filesystem::path& crafted,
                          std::optional<CraftedChain> chain = std::nullopt);

}  // namespace sample
