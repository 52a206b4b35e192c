/*
 * Reads 2,048 bytes at one offset of a raw source and tries the known volume headers on them in a
 * fixed order; the first that fits becomes a candidate. When none fits, the bytes may still hold
 * an ext superblock copy from a later block group, and the start of its volume is worked out
 * instead. A caller can pass that start, with the offset of the copy, to volumeOfBackupSuperblock,
 * which describes the volume from the copy. Sizes are multiplied with overflow checks, and an
 * overflowed or zero size gives way to the fallback's length.
 */
#include "PelorinCore/Engine/VolumeHeaderProbe.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <span>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/ASCIIMarker.hpp"
#include "PelorinCore/Engine/CheckedArithmetic.hpp"
#include "PelorinCore/Engine/ExFATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::LostPartitionHunter {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Reaches exactly to the end of an ext superblock, which takes bytes 1,024 to 2,047. The
// recognisers index the header directly and rely on this length.
constexpr std::int64_t probeLength = 2048;
// Begins with the unit of the number before it, as in "Cluster 4096 B · $MFT @ cluster 786432".
constexpr std::string_view unitSeparator = " B \u00B7 ";

// What a header says of its volume.
struct Recognition {
    std::string_view idPrefix;
    std::string fileSystem;
    std::optional<std::string> label;       // the fallback name when absent
    std::optional<std::uint64_t> byteSize;  // absent when it overflowed
    std::string notes;
};

std::optional<std::uint64_t> product(std::uint64_t a, std::uint64_t b) { return checkedMultiply(a, b); }

bool isSectorSize(std::uint16_t bytes) { return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096; }

std::optional<Recognition> ntfs(Bytes header) {
    const auto vbr = NTFSDeletedEntryScanner::parseVBR(header.first(512));
    if (!vbr) return std::nullopt;
    // Byte 40 holds the volume's sector count, so 2,048,000 sectors of 512 bytes give
    // 1,048,576,000 bytes.
    return Recognition{
        "ntfs-", "NTFS", std::nullopt,
        product(RawSourceReader::readUInt64LE(header, 40), static_cast<std::uint64_t>(vbr->bytesPerSector)),
        fmt::format("NTFS VBR (Cluster {}{}$MFT @ cluster {})", vbr->clusterSizeBytes(), unitSeparator,
                    vbr->mftStartCluster)};
}

std::optional<Recognition> exfat(Bytes header) {
    const auto vbr = ExFATDeletedEntryScanner::parseVBR(header.first(512));
    if (!vbr) return std::nullopt;
    // Here the sector count lies at byte 72.
    return Recognition{
        "exfat-", "ExFAT", std::nullopt,
        product(RawSourceReader::readUInt64LE(header, 72), static_cast<std::uint64_t>(vbr->bytesPerSector)),
        fmt::format("ExFAT VBR (Cluster {}{}{} clusters)", vbr->bytesPerSector * vbr->sectorsPerCluster, unitSeparator,
                    vbr->clusterCount)};
}

// A FAT32 label of spaces, of other bytes than ASCII, or the formatters' "NO NAME" says nothing.
std::optional<std::string> fat32Label(Bytes field) {
    if (std::ranges::any_of(field, [](std::uint8_t byte) { return byte >= 0x80; })) return std::nullopt;
    // The field has a fixed width and is padded with spaces, which must go before the comparison
    // with "NO NAME".
    std::string label = host::trimmingWhitespaceAndNewlines(std::string(field.begin(), field.end()));
    if (label.empty() || label == "NO NAME") return std::nullopt;
    return label;
}

std::optional<Recognition> fat32(Bytes header) {
    const std::uint16_t bytesPerSector = RawSourceReader::readUInt16LE(header, 11);
    const std::uint8_t sectorsPerCluster = header[13];
    // Other boot sectors end in 0x55 0xAA too, so the type text and plausible sector and cluster
    // sizes are required as well.
    if (header[510] != 0x55 || header[511] != 0xAA || !holdsASCII(header, 82, "FAT32   ") ||
        !isSectorSize(bytesPerSector) || sectorsPerCluster == 0 || !std::has_single_bit(sectorsPerCluster)) {
        return std::nullopt;
    }
    return Recognition{"fat32-", "FAT32", fat32Label(header.subspan(71, 11)),
                       product(RawSourceReader::readUInt32LE(header, 32), bytesPerSector),
                       fmt::format("FAT32 BPB (Cluster {} B)", sectorsPerCluster * bytesPerSector)};
}

std::optional<Recognition> apfs(Bytes header) {
    // The magic follows a 32-byte object header; the block size comes right after it and the
    // 64-bit block count at byte 40.
    const std::uint32_t blockSize = RawSourceReader::readUInt32LE(header, 36);
    if (!holdsASCII(header, 32, "NXSB") || (blockSize != 4096 && blockSize != 8192)) return std::nullopt;
    return Recognition{
        "apfs-", "APFS", std::nullopt, product(RawSourceReader::readUInt64LE(header, 40), blockSize),
        fmt::format("APFS Container Superblock (NXSB{}{} B blocks)", std::string_view(" \u00B7 "), blockSize)};
}

std::optional<Recognition> hfsPlus(Bytes header) {
    // HFS+ stores its numbers big-endian, unlike the other formats here. The volume header starts
    // at byte 1,024, so the block size at 1,064 is its field 40.
    const std::uint16_t version = RawSourceReader::readUInt16BE(header, 1026);
    const std::uint32_t blockSize = RawSourceReader::readUInt32BE(header, 1064);
    if (header[1024] != 'H' || (header[1025] != '+' && header[1025] != 'X') || (version != 4 && version != 5) ||
        blockSize < 512 || blockSize > 65'536 || !std::has_single_bit(blockSize)) {
        return std::nullopt;
    }
    return Recognition{"hfs-", "HFS+", std::nullopt, product(blockSize, RawSourceReader::readUInt32BE(header, 1068)),
                       fmt::format("Mac OS Extended (HFS+ v{})", version)};
}

constexpr std::int64_t superblockAt = 1024;
constexpr std::int64_t firstDataBlockField = 20;
constexpr std::int64_t blockGroupField = 90;

// Tells the primary superblock, with 0, from a copy, which carries the number of the group that
// holds it.
std::uint16_t blockGroupOf(Bytes header) {
    return RawSourceReader::readUInt16LE(header, superblockAt + blockGroupField);
}

// Whichever block group keeps the superblock.
std::optional<Recognition> extSuperblock(Bytes header) {
    const auto superblock = Ext4DeletedEntryScanner::parseSuperblock(header.subspan(superblockAt, 1024));
    if (!superblock) return std::nullopt;
    std::string fileSystem = superblock->usesExtents ? "ext4" : "ext2/3";
    std::string notes = fmt::format("Linux {} Superblock (Block {}{}{} inodes)", fileSystem, superblock->blockSize,
                                    unitSeparator, superblock->totalInodes);
    // The id prefix is "ext4-" for ext2/3 as well; only the file system text tells them apart.
    return Recognition{"ext4-", std::move(fileSystem),
                       superblock->volumeName.empty() ? std::nullopt : std::optional(superblock->volumeName),
                       product(static_cast<std::uint64_t>(superblock->blockSize), superblock->totalBlocks),
                       std::move(notes)};
}

// Only the primary superblock, of block group 0, starts a volume.
std::optional<Recognition> ext(Bytes header) {
    if (blockGroupOf(header) != 0) return std::nullopt;
    return extSuperblock(header);
}

std::optional<Recognition> recognise(Bytes header) {
    // The order decides when leftovers of an earlier format remain: a valid NTFS boot sector at
    // byte 0 wins over an ext superblock at byte 1,024.
    for (const auto row : {ntfs, exfat, fat32, apfs, hfsPlus, ext}) {
        if (auto recognition = row(header)) return recognition;
    }
    return std::nullopt;
}

// A superblock copy lies at the first block of its group; the primary at byte 1,024 of the volume.
std::optional<std::uint64_t> backupSuperblockVolumeStart(Bytes header, std::uint64_t offset) {
    const auto superblock = Ext4DeletedEntryScanner::parseSuperblock(header.subspan(superblockAt, 1024));
    const std::uint16_t group = blockGroupOf(header);
    if (!superblock || group == 0) return std::nullopt;
    // The first data block is 1 with 1 KiB blocks and 0 with larger ones, and shifts every group
    // by as much. Group 1 with 8,192 blocks of 1 KiB thus begins at block 8,193, not 8,192.
    const std::uint64_t firstDataBlock = RawSourceReader::readUInt32LE(header, superblockAt + firstDataBlockField);
    const auto groupBlocks = product(group, superblock->blocksPerGroup);
    const auto block = groupBlocks ? checkedAdd(firstDataBlock, *groupBlocks) : std::nullopt;
    const auto inVolume = block ? product(*block, static_cast<std::uint64_t>(superblock->blockSize)) : std::nullopt;
    const auto copyAt = checkedAdd(offset, static_cast<std::uint64_t>(superblockAt));
    // A copy nearer to the source's start than its place in the volume would put the volume before
    // byte 0, and the subtraction would wrap.
    if (!inVolume || !copyAt || *inVolume > *copyAt) return std::nullopt;
    // With 4 KiB blocks and 32,768 blocks a group, the copy of group 1 lies 134,217,728 bytes into
    // the volume. Found at 135,266,304, it gives a volume start of 1,048,576.
    return *copyAt - *inVolume;
}

std::optional<std::vector<std::uint8_t>> readHeader(int fd, std::uint64_t offset, std::uint64_t totalSize,
                                                   std::int64_t blockSize) {
    const auto end = checkedAdd(offset, static_cast<std::uint64_t>(probeLength));
    // A header that ends exactly at the source's end is accepted: of 4,096 bytes, offset 2,048 can
    // be probed and 2,049 cannot.
    if (!end || *end > totalSize) return std::nullopt;
    return RawSourceReader::readBytes(fd, offset, probeLength, true, blockSize);
}

DiscoveredVolumeCandidate candidateAt(Recognition recognition, std::uint64_t offset, std::uint64_t totalSize,
                                      const ProbeFallback& fallback) {
    // An overflowed size and a stated size of 0 are treated alike. Other sizes are clipped to what
    // the source holds after the offset, so `offset` must not exceed `totalSize`; both callers
    // make sure of that first.
    const std::uint64_t size = recognition.byteSize.value_or(0);
    return DiscoveredVolumeCandidate{
        .id = fmt::format("{}{}", recognition.idPrefix, offset),
        .fileSystem = std::move(recognition.fileSystem),
        .label = recognition.label.value_or(fallback.name),
        .byteOffset = offset,
        .estimatedBytes = size != 0 ? std::min(totalSize - offset, size) : fallback.length,
        .status = fallback.status,
        .notes = std::move(recognition.notes),
    };
}

}  // namespace

HeaderProbe probeVolumeHeader(int fd, std::uint64_t offset, std::uint64_t totalSize, std::int64_t blockSize,
                              const ProbeFallback& fallback) {
    const auto header = readHeader(fd, offset, totalSize, blockSize);
    if (!header) return {};
    auto recognition = recognise(*header);
    // A candidate and a backup's volume start are never returned together.
    if (!recognition) return {std::nullopt, backupSuperblockVolumeStart(*header, offset)};
    return {candidateAt(std::move(*recognition), offset, totalSize, fallback), std::nullopt};
}

std::optional<DiscoveredVolumeCandidate> volumeOfBackupSuperblock(int fd, std::uint64_t backupOffset,
                                                                  std::uint64_t volumeStart, std::uint64_t totalSize,
                                                                  std::int64_t blockSize,
                                                                  const ProbeFallback& fallback) {
    const auto header = readHeader(fd, backupOffset, totalSize, blockSize);
    // Calls extSuperblock directly, because ext would turn away a copy for its non-zero block
    // group. `backupOffset` is the probed offset, 1,024 bytes before the copy itself.
    auto recognition = header ? extSuperblock(*header) : std::nullopt;
    if (!recognition || volumeStart >= totalSize) return std::nullopt;
    // The id and offset come from the volume's start, not from where the copy was read.
    return candidateAt(std::move(*recognition), volumeStart, totalSize, fallback);
}

}  // namespace pelorin::LostPartitionHunter
