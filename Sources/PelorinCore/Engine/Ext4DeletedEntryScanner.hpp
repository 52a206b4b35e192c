#pragma once
// Deleted files of ext2, ext3 and ext4 volumes on a raw source, found three ways in turn: names of
// deleted entries that survive in the slack of directory records (the tree is walked breadth-first
// from the root), the inodes those names point at when they are still regular files with content,
// and a sweep of the volume's first inodes for regular files marked deleted or without links.
// Content comes from a one-level extent tree or the twelve direct block pointers. Never writes to
// the source.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PelorinCore/Engine/DeletedEntryScan.hpp"
#include "PelorinCore/Engine/Ext4Superblock.hpp"
#include "PelorinCore/Models/FileByteExtent.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::Ext4DeletedEntryScanner {

// `maxDirectoriesToScan` bounds the distinct directory inodes read per volume; the sweep of the
// first inodes runs whatever it is.
std::vector<RecoverableFileItem> scanDeletedFiles(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                                  std::optional<std::uint64_t> partitionOffset,
                                                  std::int64_t maxDirectoriesToScan,
                                                  const DeletedEntryScan::ShouldCancel& shouldCancel,
                                                  const DeletedEntryScan::OnItemFound& onItemFound);

// `bytes` are the 1,024 bytes at volume offset 1,024; nothing unless they hold an ext2/3/4 superblock.
std::optional<Ext4Superblock> parseSuperblock(std::span<const std::uint8_t> bytes);

// Writes a 1,179,648-byte image: an MBR whose one partition, at 1 MiB, is an ext4 volume whose
// root holds `folderName`, in whose directory slack lies the deleted `fileName`: an inode with two
// one-block extents, `part1` in block 14 and `part2` in block 17, filler in between. Throws
// std::length_error for a name over 255 UTF-8 bytes or parts of 4 GiB or more together,
// std::system_error when the image cannot be written.
std::filesystem::path createSyntheticDeletedExt4Image(const std::filesystem::path& at, const std::string& folderName,
                                                      const std::string& fileName, std::span<const std::uint8_t> part1,
                                                      std::span<const std::uint8_t> part2);

// The extents of a depth-0 extent node, in stored order, each cut to what is left of `fileSize` (one
// block when the size is not positive); extents past `totalSize` are left out.
std::vector<FileByteExtent> decodeExtentTreeLeaf(std::span<const std::uint8_t> node, std::int64_t fileSize,
                                                 std::int64_t fsBlockSize, std::uint64_t partitionOffset,
                                                 std::uint64_t totalSize);

using DirectoryVisitor = std::function<void(std::uint32_t inode, const std::string& path)>;
using NamedEntryVisitor = std::function<void(std::uint32_t inode, const std::string& name, const std::string& path)>;

// Walks the records of directory data: live subdirectories go to `onLiveDir`, other live entries to
// `onAnyFile`; in the slack behind each live name, deleted subdirectories go to `onLiveDir` too and
// other deleted names to `onDeletedEntry`. A malformed record ends the walk.
void parseDirectoryBlock(std::span<const std::uint8_t> block, const std::string& prefix,
                         const DirectoryVisitor& onLiveDir, const NamedEntryVisitor& onDeletedEntry,
                         const NamedEntryVisitor& onAnyFile);

}  // namespace pelorin::Ext4DeletedEntryScanner
