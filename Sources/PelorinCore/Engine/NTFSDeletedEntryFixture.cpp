/*
 * Builds small disk images in memory, each with one NTFS volume holding deleted files, and writes
 * them out in one step. volumeSkeleton lays down the partition table, boot sector, system records
 * and a folder; the public functions then add the deleted records and copy file content into its
 * clusters. The attribute builders return finished byte blocks that writeRecord places one after
 * another. The layout constants and the values stored in the boot sector describe the same
 * geometry and have to change together, or a scan will look for the MFT in the wrong place.
 */
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "HostPlatform/FileStorage.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::NTFSDeletedEntryScanner {
namespace {

using LittleEndianWriter::writeUInt16LE;
using LittleEndianWriter::writeUInt32LE;
using LittleEndianWriter::writeUInt64LE;
using Bytes = std::vector<std::uint8_t>;

// An MBR with one partition at 1 MiB: an NTFS volume of 512-byte sectors, 4,096-byte clusters and
// 1,024-byte MFT records, the MFT in cluster 4 and file content from cluster 12.
constexpr std::size_t volumeOffset = 1'048'576;
// Has to equal the 512 bytes per sector times 8 sectors per cluster that the boot sector states.
constexpr std::size_t clusterSize = 4096;
constexpr std::size_t recordSize = 1024;
// 1,048,576 + 4 * 4,096 = 1,064,960. The 4 is the same MFT cluster number that volumeSkeleton
// stores in the boot sector.
constexpr std::size_t mftOffset = volumeOffset + 4 * clusterSize;
// The update sequence array starts at 48 and takes 2 bytes, and the next multiple of 8 after its
// end at 50 is 56.
constexpr std::size_t firstAttributeOffset = 56;
constexpr std::uint64_t rootRecord = 5;
constexpr std::uint64_t folderRecord = 8;
constexpr std::uint64_t fileRecord = 9;
constexpr std::uint64_t residentRecord = 10;
// Both cluster numbers are single bytes because the run lists below store offsets in one byte. The
// MFT has clusters 4 to 11, room for 32 records, before content begins.
constexpr std::uint8_t firstDataCluster = 12;
constexpr std::uint8_t secondDataCluster = 16;
constexpr std::size_t longestName = 255;

constexpr std::uint16_t inUse = 0x01;
constexpr std::uint16_t directory = 0x02;

// Attributes are padded to a multiple of 8 bytes: a length of 100 becomes 104, while 104 stays as
// it is.
std::size_t roundedTo8(std::size_t length) { return (length + 7) / 8 * 8; }
std::size_t clusterOffset(std::size_t cluster) { return volumeOffset + cluster * clusterSize; }

// The size is a 24-byte attribute header, 66 fixed bytes of value and 2 bytes per UTF-16 unit. A
// 5-unit name needs 100 bytes, padded to 104, while the stored value length stays exact at 76.
// Fields not written here, the timestamps among them, remain zero.
Bytes buildFileNameAttr(const std::string& name, std::uint64_t parentRef) {
    const std::u16string units = utf16FromUTF8(name);
    // The unit count is stored in one byte further down, so a longer name must be stopped before
    // the cast would cut it.
    if (units.size() > longestName) throw std::length_error("An NTFS name holds at most 255 UTF-16 units");
    Bytes attribute(roundedTo8(90 + 2 * units.size()), 0);
    writeUInt32LE(attribute, 0, 0x30);
    writeUInt32LE(attribute, 4, static_cast<std::uint32_t>(attribute.size()));
    writeUInt32LE(attribute, 16, static_cast<std::uint32_t>(66 + 2 * units.size()));
    writeUInt16LE(attribute, 20, 24);
    const auto value = std::span(attribute).subspan(24);
    writeUInt64LE(value, 0, parentRef);
    value[64] = static_cast<std::uint8_t>(units.size());
    value[65] = 3;  // Win32 and DOS
    for (std::size_t i = 0; i < units.size(); ++i) writeUInt16LE(value, 66 + 2 * i, units[i]);
    return attribute;
}

// Non-resident data of `realSize` bytes in the clusters the run list names.
Bytes buildNonResidentDataAttr(std::size_t length, std::span<const std::uint8_t> runs, std::size_t clusterCount,
                               std::uint64_t realSize) {
    Bytes attribute(length, 0);
    writeUInt32LE(attribute, 0, 0x80);
    writeUInt32LE(attribute, 4, static_cast<std::uint32_t>(length));
    // Marks the attribute as non-resident, so its header carries a run list offset and sizes
    // instead of a value.
    attribute[8] = 1;
    writeUInt16LE(attribute, 32, 64);
    // The allocated size counts whole clusters, while the real and initialized sizes give the
    // exact length. A 50-byte file in one cluster stores 4,096, 50 and 50.
    writeUInt64LE(attribute, 40, clusterCount * clusterSize);
    writeUInt64LE(attribute, 48, realSize);
    writeUInt64LE(attribute, 56, realSize);
    // The runs start at 64, the offset stored at byte 32. The caller's length must leave room for
    // them: 72 leaves 8 bytes for a 4-byte list, 80 leaves 16 for a 7-byte one.
    std::ranges::copy(runs, attribute.begin() + 64);
    return attribute;
}

Bytes buildNonResidentDataAttr(std::uint8_t firstCluster, std::uint8_t clusterCount, std::uint64_t realSize) {
    // In 0x11 each half gives a field width: one byte of length, then one byte of offset. One
    // cluster at cluster 12 is 11 01 0C 00, where the zero ends the list.
    const std::uint8_t runs[] = {0x11, clusterCount, firstCluster, 0x00};
    return buildNonResidentDataAttr(72, runs, clusterCount, realSize);
}

// One cluster at cluster 12, then one at cluster 16.
Bytes buildTwoRunDataAttr(std::uint64_t realSize) {
    // The second offset is relative to the start of the run before it, so cluster 16 is stored as
    // 16 - 12 = 4.
    const std::uint8_t runs[] = {0x11, 0x01, firstDataCluster, 0x11, 0x01, secondDataCluster - firstDataCluster, 0x00};
    return buildNonResidentDataAttr(80, runs, 2, realSize);
}

// The content follows the 24-byte header inside the record itself. A payload of 38 bytes makes a
// 64-byte attribute, but the value length stays 38 so that the padding is not taken for content.
Bytes buildResidentDataAttr(std::span<const std::uint8_t> payload) {
    Bytes attribute(roundedTo8(24 + payload.size()), 0);
    writeUInt32LE(attribute, 0, 0x80);
    writeUInt32LE(attribute, 4, static_cast<std::uint32_t>(attribute.size()));
    writeUInt32LE(attribute, 16, static_cast<std::uint32_t>(payload.size()));
    writeUInt16LE(attribute, 20, 24);
    std::ranges::copy(payload, attribute.begin() + 24);
    return attribute;
}

// A record whose update sequence covers no sector, so nothing in it is replaced when read.
void writeRecord(Bytes& image, std::uint64_t index, std::uint16_t flags, const std::vector<Bytes>& attributes) {
    // Record 9 lies at 1,064,960 + 9 * 1,024 = 1,074,176. The span ends with the record, so
    // offsets below are relative to it.
    const auto record = std::span(image).subspan(mftOffset + index * recordSize, recordSize);
    std::ranges::copy(std::string_view("FILE"), record.begin());
    writeUInt16LE(record, 4, 48);
    // The count includes the sequence number itself, so 1 leaves no saved sector values.
    writeUInt16LE(record, 6, 1);
    writeUInt16LE(record, 20, firstAttributeOffset);
    writeUInt16LE(record, 22, flags);
    std::size_t at = firstAttributeOffset;
    for (const Bytes& attribute : attributes) {
        // The extra 4 bytes are kept for the end marker written after the loop. With attributes
        // starting at 56, at most 964 bytes of them fit.
        if (at + attribute.size() + 4 > record.size()) throw std::length_error("The attributes do not fit the record");
        std::ranges::copy(attribute, record.begin() + static_cast<std::ptrdiff_t>(at));
        at += attribute.size();
    }
    writeUInt32LE(record, at, 0xFFFFFFFF);
}

// The MBR, the boot sector, the system records, the root and the folder.
Bytes volumeSkeleton(std::size_t imageLength, std::uint32_t sectorCount, const std::string& folderName) {
    Bytes image(imageLength, 0);
    // The first partition entry starts at byte 446, with its type at 450, first sector at 454 and
    // sector count at 458. Sector 2,048 * 512 bytes is volumeOffset.
    image[450] = 0x07;
    writeUInt32LE(image, 454, 2048);
    writeUInt32LE(image, 458, sectorCount);
    image[510] = 0x55;
    image[511] = 0xAA;

    const auto boot = std::span(image).subspan(volumeOffset, 512);
    // The four trailing spaces belong to the identifier; parseVBR compares all eight characters.
    std::ranges::copy(std::string_view("NTFS    "), boot.begin() + 3);
    writeUInt16LE(boot, 11, 512);
    boot[13] = 8;
    writeUInt64LE(boot, 48, 4);  // MFT cluster
    boot[64] = 0xF6;             // records of 2^10 bytes
    boot[510] = 0x55;
    boot[511] = 0xAA;

    // Records 0 to 7 get names beginning with a dollar sign, which the scanner skips. The
    // exception is the root, a directory named "." that is its own parent.
    for (std::uint64_t index = 0; index < 8; ++index) {
        if (index == rootRecord) {
            writeRecord(image, index, inUse | directory, {buildFileNameAttr(".", rootRecord)});
        } else {
            writeRecord(image, index, inUse, {buildFileNameAttr(fmt::format("$Sys{}", index), rootRecord)});
        }
    }
    writeRecord(image, folderRecord, inUse | directory, {buildFileNameAttr(folderName, rootRecord)});
    return image;
}

// at must not lie beyond the image, because the subtraction is unsigned. Bytes that would run past
// the end of the image are dropped.
void copyClipped(Bytes& image, std::size_t at, std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size() - at),
                image.begin() + static_cast<std::ptrdiff_t>(at));
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::filesystem::path createSyntheticDeletedNTFSImage(const std::filesystem::path& at, const std::string& folderName,
                                                      const std::string& fileName,
                                                      std::span<const std::uint8_t> payload,
                                                      const std::string& residentFileName,
                                                      std::span<const std::uint8_t> residentPayload) {
    // The partition's 160 sectors are 81,920 bytes, exactly what the image holds after the first 1
    // MiB. Both numbers have to change together.
    Bytes image = volumeSkeleton(1'130'496, 160, folderName);
    // Flags of 0 mean neither in use nor a directory, which is what makes the scanner treat the
    // record as a deleted file.
    writeRecord(
        image, fileRecord, 0,
        {buildFileNameAttr(fileName, folderRecord), buildNonResidentDataAttr(firstDataCluster, 1, payload.size())});
    writeRecord(image, residentRecord, 0,
                {buildFileNameAttr(residentFileName, folderRecord), buildResidentDataAttr(residentPayload)});
    copyClipped(image, clusterOffset(firstDataCluster), payload);
    host::writeFileAtomically(at, image);
    return at;
}

std::filesystem::path createSyntheticDeletedNTFSImage(const std::filesystem::path& at, const std::string& folderName,
                                                      const std::string& fileName,
                                                      const std::string& residentFileName) {
    return createSyntheticDeletedNTFSImage(at, folderName, fileName, bytesOf(defaultPayload), residentFileName,
                                           bytesOf(defaultResidentPayload));
}

std::filesystem::path createSyntheticFragmentedNTFSImage(const std::filesystem::path& at, const std::string& folderName,
                                                         const std::string& fileName,
                                                         std::span<const std::uint8_t> cluster1Data,
                                                         std::span<const std::uint8_t> cluster2Data) {
    // 192 sectors are 98,304 bytes, or 24 clusters, so cluster 16 lies inside the volume.
    Bytes image = volumeSkeleton(1'146'880, 192, folderName);
    writeRecord(
        image, fileRecord, 0,
        {buildFileNameAttr(fileName, folderRecord), buildTwoRunDataAttr(cluster1Data.size() + cluster2Data.size())});
    // Clusters 13 to 15 are filled with 0xEE, so reading straight on from cluster 12 instead of
    // following the second run gives visibly wrong bytes.
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(clusterOffset(firstDataCluster + 1)),
              image.begin() + static_cast<std::ptrdiff_t>(clusterOffset(secondDataCluster)), 0xEE);
    copyClipped(image, clusterOffset(firstDataCluster), cluster1Data);
    copyClipped(image, clusterOffset(secondDataCluster), cluster2Data);
    host::writeFileAtomically(at, image);
    return at;
}

}  // namespace pelorin::NTFSDeletedEntryScanner
