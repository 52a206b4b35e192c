#pragma once
// What the scanners need of an ext2, ext3 or ext4 superblock.

#include <cstdint>
#include <string>

namespace pelorin {

struct Ext4Superblock {
    std::uint32_t totalInodes = 0;
    std::uint64_t totalBlocks = 0;  // the high word counts on 64-bit volumes only
    std::int64_t blockSize = 0;     // 1,024 to 65,536
    std::uint32_t blocksPerGroup = 0;
    std::uint32_t inodesPerGroup = 0;
    std::int64_t inodeSize = 0;  // 128 to 4,096
    std::int64_t descSize = 0;   // bytes per group descriptor
    bool is64Bit = false;
    bool usesExtents = false;
    std::string volumeName;  // empty when the stored name is not UTF-8

    // The block groups, at most 1,024.
    std::uint64_t groupCount() const;

    bool operator==(const Ext4Superblock&) const = default;
};

}  // namespace pelorin
