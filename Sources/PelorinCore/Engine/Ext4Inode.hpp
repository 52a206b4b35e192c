#pragma once
// An ext2/3/4 inode as the scanner reads it: what it is, its dates, and where its content lies.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PelorinCore/Models/FileByteExtent.hpp"

namespace pelorin::Ext4DeletedEntryScanner {

// Inodes up to this number belong to the file system itself.
constexpr std::uint32_t lastReservedInode = 10;

struct ParsedInode {
    std::uint32_t inodeNumber = 0;
    std::uint16_t mode = 0;
    std::int64_t byteSize = 0;
    std::optional<std::chrono::system_clock::time_point> deletionDate;
    std::optional<std::chrono::system_clock::time_point> modifiedDate;
    std::uint16_t linksCount = 0;
    std::uint32_t flags = 0;
    // Absolute byte ranges of the content in file order; never sparse.
    std::vector<FileByteExtent> extents;

    bool isDirectory() const;
    bool isRegularFile() const;
};

// Where an inode's fields lie in its record.
struct InodeLocation {
    std::int64_t blockSize;
    std::uint64_t partitionOffset;
    std::uint64_t totalSize;
};

// The inode from its record's first bytes (at least 128); nothing when its size is unusable.
std::optional<ParsedInode> decodeInode(std::span<const std::uint8_t> record, std::uint32_t inodeNumber,
                                       const InodeLocation& location);

}  // namespace pelorin::Ext4DeletedEntryScanner
