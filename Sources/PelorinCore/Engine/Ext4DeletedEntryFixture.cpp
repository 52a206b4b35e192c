/*
 * Builds in memory a disk image with an ext4 volume from which one file was deleted, then writes
 * it out in a single call. The file's name survives only in the slack of its folder's block, while
 * its inode keeps the size and two extents that do not touch. A reader therefore has to go from
 * the root to the folder, from there to the leftover record, and through the inode to both pieces.
 * Bytes that are not set explicitly stay zero, including the bitmaps and checksums.
 */
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "HostPlatform/FileStorage.hpp"
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"

namespace pelorin::Ext4DeletedEntryScanner {
namespace {

using LittleEndianWriter::writeUInt16LE;
using LittleEndianWriter::writeUInt32LE;
using Image = std::span<std::uint8_t>;

// An MBR with one partition at 1 MiB holding a 128 KiB volume of 4,096-byte blocks: the group
// descriptor in block 1, the inode table from block 4, directory data in blocks 10 and 11, the
// deleted file's two pieces in blocks 14 and 17 with filler in between.
constexpr std::size_t imageLength = 1'179'648;
constexpr std::size_t volumeOffset = 1'048'576;
constexpr std::size_t blockSize = 4096;
constexpr std::size_t inodeSize = 256;
constexpr std::size_t inodeTableBlock = 4;
constexpr std::uint32_t rootInode = 2;
constexpr std::uint32_t folderInode = 12;
constexpr std::uint32_t fileInode = 13;
constexpr std::uint32_t rootBlock = 10;
constexpr std::uint32_t folderBlock = 11;
constexpr std::uint32_t firstPieceBlock = 14;
constexpr std::uint32_t secondPieceBlock = 17;
constexpr std::uint32_t stamp = 1'760'000'000;
constexpr std::size_t longestName = 255;

// Block numbers count from the start of the volume: block 10 lies at 1,048,576 + 10 * 4,096 =
// 1,089,536 in the image.
std::size_t blockOffset(std::uint32_t block) { return volumeOffset + block * blockSize; }

// The first partition entry starts at byte 446, with its type at 450. Start and length count
// 512-byte sectors: 2,048 make 1 MiB and 256 make 128 KiB, which together give the image's length.
void writeMBR(Image image) {
    image[450] = 0x83;
    writeUInt32LE(image, 454, 2048);
    writeUInt32LE(image, 458, 256);
    image[510] = 0x55;
    image[511] = 0xAA;
}

// Offsets count from the superblock, not the volume. The block size is stored as a shift, 1,024 <<
// 2 = 4,096. As the 64-bit feature stays off, group descriptors are 32 bytes long.
void writeSuperblock(Image superblock) {
    writeUInt32LE(superblock, 0, 64);       // inodes
    writeUInt32LE(superblock, 4, 32);       // blocks
    writeUInt32LE(superblock, 24, 2);       // 4,096-byte blocks
    writeUInt32LE(superblock, 32, 32'768);  // blocks per group
    writeUInt32LE(superblock, 40, 64);      // inodes per group
    writeUInt16LE(superblock, 56, 0xEF53);
    writeUInt32LE(superblock, 76, 1);  // dynamic revision: the inode size is stored
    writeUInt16LE(superblock, 88, inodeSize);
    writeUInt32LE(superblock, 96, 0x40);  // extents
    std::ranges::copy(std::string_view("LinuxBackup"), superblock.begin() + 120);
}

// A run of exactly one block, since writeInode stores 1 as the length of each.
struct Extent {
    std::uint32_t logicalBlock;
    std::uint32_t startBlock;
};

void writeInode(Image image, std::uint32_t number, std::uint16_t mode, std::uint32_t size, std::uint32_t deletedAt,
                std::uint16_t links, std::initializer_list<Extent> extents) {
    // Inode numbers start at 1, so inode 13 lies 12 * 256 = 3,072 bytes into the table, still
    // within its first block.
    const Image inode = image.subspan(blockOffset(inodeTableBlock) + (number - 1) * inodeSize, inodeSize);
    writeUInt16LE(inode, 0, mode);
    writeUInt32LE(inode, 4, size);
    writeUInt32LE(inode, 16, stamp);
    writeUInt32LE(inode, 20, deletedAt);
    writeUInt16LE(inode, 26, links);
    writeUInt32LE(inode, 32, 0x80000);  // uses extents
    // These 60 bytes hold a 12-byte header and four 12-byte extents; a list of more than four
    // would run past them.
    const Image node = inode.subspan(40, 60);
    writeUInt16LE(node, 0, 0xF30A);
    writeUInt16LE(node, 2, static_cast<std::uint16_t>(extents.size()));
    writeUInt16LE(node, 4, 4);  // room for four
    writeUInt16LE(node, 6, 0);  // a leaf
    std::size_t at = 12;
    for (const Extent& extent : extents) {
        writeUInt32LE(node, at, extent.logicalBlock);
        writeUInt16LE(node, at + 4, 1);
        writeUInt16LE(node, at + 6, 0);
        // The start block is split: its low 32 bits go here and its high 16 bits, zero in so small
        // a volume, go two bytes earlier.
        writeUInt32LE(node, at + 8, extent.startBlock);
        at += 12;
    }
}

// The record length is the distance to the next record and may exceed what the name needs, which
// is how a record covers slack. The name's length has a single byte, hence the limit of 255 on the
// names passed in.
void writeRecord(Image block, std::size_t at, std::uint32_t inode, std::uint16_t recordLength, std::string_view name,
                 std::uint8_t fileType) {
    writeUInt32LE(block, at, inode);
    writeUInt16LE(block, at + 4, recordLength);
    block[at + 6] = static_cast<std::uint8_t>(name.size());
    block[at + 7] = fileType;
    std::ranges::copy(name, block.begin() + static_cast<std::ptrdiff_t>(at + 8));
}

// Cuts the bytes off at the end of the image. The position must lie within the image, or the
// subtraction would wrap.
void copyClipped(Image image, std::size_t at, std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size() - at),
                image.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::filesystem::path createSyntheticDeletedExt4Image(const std::filesystem::path& at, const std::string& folderName,
                                                      const std::string& fileName, std::span<const std::uint8_t> part1,
                                                      std::span<const std::uint8_t> part2) {
    if (folderName.size() > longestName || fileName.size() > longestName) {
        throw std::length_error("An ext4 name holds at most 255 bytes");
    }
    // Summed in 64 bits and checked, because the inode's size field written below takes 32 bits.
    const std::uint64_t fileSize = std::uint64_t{part1.size()} + part2.size();
    if (fileSize > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("The fixture's file holds less than 4 GiB");
    }
    std::vector<std::uint8_t> buffer(imageLength, 0);
    const Image image(buffer);
    writeMBR(image);
    writeSuperblock(image.subspan(volumeOffset + 1024, 1024));
    // The descriptor of group 0 starts block 1 and keeps the block number of its inode table at
    // byte 8.
    writeUInt32LE(image, blockOffset(1) + 8, inodeTableBlock);

    // The root has three links: its own two dot records and the folder's "..". The folder has two:
    // its name in the root and its own ".".
    writeInode(image, rootInode, 0x41ED, blockSize, 0, 3, {{0, rootBlock}});
    writeInode(image, folderInode, 0x41ED, blockSize, 0, 2, {{0, folderBlock}});
    // A deletion time and a link count of zero mark the inode as deleted, while its mode, size and
    // extents remain readable.
    writeInode(image, fileInode, 0x81A4, static_cast<std::uint32_t>(fileSize), stamp, 0,
               {{0, firstPieceBlock}, {1, secondPieceBlock}});

    const Image root = image.subspan(blockOffset(rootBlock), blockSize);
    writeRecord(root, 0, rootInode, 12, ".", 2);
    writeRecord(root, 12, rootInode, 12, "..", 2);
    // The last record of a directory block has to reach the block's end: 4,096 - 24 = 4,072 bytes.
    writeRecord(root, 24, folderInode, blockSize - 24, folderName, 2);
    // ".." spans the rest of the folder's block; the deleted record lies in its slack.
    const Image folder = image.subspan(blockOffset(folderBlock), blockSize);
    writeRecord(folder, 0, folderInode, 12, ".", 2);
    writeRecord(folder, 12, rootInode, blockSize - 12, "..", 2);
    writeRecord(folder, 24, fileInode, 32, fileName, 1);

    // Fills blocks 15 and 16, so that reading on from block 14 instead of following the second
    // extent yields 0xAA bytes and is noticed.
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(blockOffset(firstPieceBlock + 1)), 2 * blockSize, 0xAA);
    copyClipped(image, blockOffset(firstPieceBlock), part1);
    copyClipped(image, blockOffset(secondPieceBlock), part2);

    host::writeFileAtomically(at, buffer);
    return at;
}

}  // namespace pelorin::Ext4DeletedEntryScanner
