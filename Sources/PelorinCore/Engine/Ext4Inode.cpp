/*
 * Turns a raw inode record into its type, size, dates, link count and content ranges. decodeInode
 * reads the fixed fields and then hands the 60-byte block field to one of two decoders: the extent
 * leaf when both the flag and the magic are present, the direct block pointers otherwise. Both
 * decoders work alike: they count down the bytes still wanted, turn volume blocks into absolute
 * source offsets and drop ranges that overflow or end past the source. The size must therefore be
 * known before the block field is decoded.
 */
#include "PelorinCore/Engine/Ext4Inode.hpp"

#include <algorithm>

#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::Ext4DeletedEntryScanner {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint16_t fileTypeMask = 0xF000;
constexpr std::uint16_t directoryType = 0x4000;
constexpr std::uint16_t regularFileType = 0x8000;
constexpr std::uint32_t usesExtentsFlag = 0x80000;
constexpr std::uint16_t extentMagic = 0xF30A;
constexpr std::size_t blockFieldOffset = 40;
constexpr std::size_t blockFieldLength = 60;
constexpr std::size_t directBlocks = 12;
constexpr std::size_t extentHeaderLength = 12;
constexpr std::size_t extentLength = 12;
// The 60-byte block field holds a 12-byte header and four 12-byte entries.
constexpr std::uint16_t mostLeafEntries = 4;
// Lengths above this mark an extent as allocated but not yet written.
constexpr std::uint16_t longestInitialisedExtent = 32'768;

// Zero means that no time was recorded, as for the deletion time of a file that still exists, so
// it does not become 1 January 1970.
std::optional<std::chrono::system_clock::time_point> unixDate(std::uint32_t seconds) {
    if (seconds == 0) return std::nullopt;
    return std::chrono::system_clock::time_point{std::chrono::seconds{seconds}};
}

// The first twelve block pointers; indirect blocks are not followed.
std::vector<FileByteExtent> decodeBlockMap(Bytes blocks, std::int64_t fileSize, const InodeLocation& location) {
    std::vector<FileByteExtent> extents;
    if (location.blockSize <= 0) return extents;
    // An inode without a size still yields one block, so its first content is not lost. For 10,000
    // bytes in 4,096-byte blocks the pieces are 4,096, 4,096 and 1,808.
    std::int64_t remaining = fileSize > 0 ? fileSize : location.blockSize;
    for (std::size_t i = 0; i < directBlocks && remaining >= 1; ++i) {
        const std::uint32_t block = RawSourceReader::readUInt32LE(blocks, static_cast<std::int64_t>(4 * i));
        // A zero pointer means that no block is allocated here; taken as a block number it would
        // point at the start of the volume.
        if (block == 0) continue;
        const auto offset =
            checkedAdd(location.partitionOffset, std::uint64_t{block} * static_cast<std::uint64_t>(location.blockSize));
        const std::int64_t piece = std::min(location.blockSize, remaining);
        const auto end = offset ? checkedAdd(*offset, static_cast<std::uint64_t>(piece)) : std::nullopt;
        // A range may end exactly at the end of the source but not beyond it. A dropped block
        // leaves `remaining` as it was.
        if (!end || *end > location.totalSize) continue;
        extents.emplace_back(*offset, piece, false);
        remaining -= piece;
    }
    return extents;
}

}  // namespace

bool ParsedInode::isDirectory() const { return (mode & fileTypeMask) == directoryType; }
bool ParsedInode::isRegularFile() const { return (mode & fileTypeMask) == regularFileType; }

std::optional<ParsedInode> decodeInode(std::span<const std::uint8_t> record, std::uint32_t inodeNumber,
                                       const InodeLocation& location) {
    ParsedInode inode;
    inode.inodeNumber = inodeNumber;
    // The mode has to be read first, because isDirectory() below depends on it.
    inode.mode = RawSourceReader::readUInt16LE(record, 0);
    const std::uint32_t sizeLow = RawSourceReader::readUInt32LE(record, 4);
    if (inode.isDirectory()) {
        // For a directory only the low word is taken as the size; the field at 108 is read as the
        // high word for other types alone.
        inode.byteSize = sizeLow;
    } else {
        const std::uint32_t sizeHigh = RawSourceReader::readUInt32LE(record, 108);
        // With the top bit set the combined size would turn negative as a signed 64-bit number. A
        // high word of 1 with a low word of 0 is a valid 4 GiB.
        if (sizeHigh & 0x8000'0000) return std::nullopt;
        inode.byteSize = static_cast<std::int64_t>(std::uint64_t{sizeHigh} << 32 | sizeLow);
    }
    inode.modifiedDate = unixDate(RawSourceReader::readUInt32LE(record, 16));
    inode.deletionDate = unixDate(RawSourceReader::readUInt32LE(record, 20));
    inode.linksCount = RawSourceReader::readUInt16LE(record, 26);
    inode.flags = RawSourceReader::readUInt32LE(record, 32);

    const Bytes blocks = record.subspan(blockFieldOffset, blockFieldLength);
    // Without the magic the extents flag is not trusted and the field is read as block pointers.
    inode.extents = (inode.flags & usesExtentsFlag) && RawSourceReader::readUInt16LE(blocks, 0) == extentMagic
                        ? decodeExtentTreeLeaf(blocks, inode.byteSize, location.blockSize, location.partitionOffset,
                                               location.totalSize)
                        : decodeBlockMap(blocks, inode.byteSize, location);
    return inode;
}

// The magic is not checked here; decodeInode does so before it calls.
std::vector<FileByteExtent> decodeExtentTreeLeaf(std::span<const std::uint8_t> node, std::int64_t fileSize,
                                                 std::int64_t fsBlockSize, std::uint64_t partitionOffset,
                                                 std::uint64_t totalSize) {
    std::vector<FileByteExtent> extents;
    const std::uint16_t entries = RawSourceReader::readUInt16LE(node, 2);
    const std::uint16_t depth = RawSourceReader::readUInt16LE(node, 6);
    // A depth above 0 means that the entries point at further tree nodes instead of content. Such
    // a tree gives an empty list, as does an entry count that is impossible for the inode's own
    // node.
    if (depth != 0 || entries < 1 || entries > mostLeafEntries || fsBlockSize <= 0) return extents;
    const auto blockSize = static_cast<std::uint64_t>(fsBlockSize);

    std::int64_t remaining = fileSize > 0 ? fileSize : fsBlockSize;
    for (std::size_t i = 0; i < entries && remaining >= 1; ++i) {
        const std::size_t at = extentHeaderLength + extentLength * i;
        // The entry count comes from the node itself, so a node shorter than its count implies
        // ends the loop.
        if (at + extentLength > node.size()) break;
        const auto entry = static_cast<std::int64_t>(at);
        std::uint64_t length = RawSourceReader::readUInt16LE(node, entry + 4);
        // The mark is removed to get the real length: 32,769 is an unwritten extent of one block,
        // while 32,768 is a written one of full length.
        if (length > longestInitialisedExtent) length -= longestInitialisedExtent;
        // The start block has 48 bits, with its high 16 stored ahead of the low 32.
        const std::uint64_t start = std::uint64_t{RawSourceReader::readUInt16LE(node, entry + 6)} << 32 |
                                    RawSourceReader::readUInt32LE(node, entry + 8);
        if (length == 0 || start == 0) continue;
        // A 48-bit block number times a 65,536-byte block can reach 2^64, so the product is
        // checked as well as the sum.
        const auto startByte = checkedMultiply(start, blockSize);
        const auto offset = startByte ? checkedAdd(partitionOffset, *startByte) : std::nullopt;
        if (!offset) continue;
        // At most 32,768 blocks of 65,536 bytes make 2^31, so this product cannot overflow.
        const std::int64_t piece = std::min(static_cast<std::int64_t>(length * blockSize), remaining);
        const auto end = checkedAdd(*offset, static_cast<std::uint64_t>(piece));
        if (!end || *end > totalSize) continue;
        extents.emplace_back(*offset, piece, false);
        remaining -= piece;
    }
    return extents;
}

}  // namespace pelorin::Ext4DeletedEntryScanner
