/*
 * Builds a small disk image that holds one deleted exFAT file, as input for the deleted-entry
 * scanner. The image starts as zeros; an MBR, a boot sector, one entry set in the root directory
 * and the payload are then written at fixed places. These places are constants that must agree
 * with the geometry in the boot sector, because the scanner works them out from there.
 */
#include <algorithm>
#include <stdexcept>

#include "HostPlatform/FileStorage.hpp"
#include "PelorinCore/Engine/ExFATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/ExFATDirectoryLayout.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::ExFATDeletedEntryScanner {
namespace {

using LittleEndianWriter::writeUInt16LE;
using LittleEndianWriter::writeUInt32LE;
using LittleEndianWriter::writeUInt64LE;
namespace layout = ExFATDirectoryLayout;

// An MBR with one partition at 1 MiB; its volume has 512-byte sectors, 4,096-byte clusters and no
// FAT, so cluster 2 (the root directory) is at 1,081,344 and cluster 3 (the payload) at 1,085,440.
constexpr std::size_t imageLength = 1'097'728;
// 2,048 sectors of 512 bytes, the start sector that `writeMBR` records.
constexpr std::size_t volumeOffset = 1'048'576;
// The volume offset plus 64 sectors of 512 bytes: 1,048,576 + 32,768.
constexpr std::size_t rootDirectoryOffset = 1'081'344;
constexpr std::size_t payloadOffset = 1'085'440;
constexpr std::uint32_t payloadCluster = 3;
constexpr std::size_t longestName = 255;

// Fills the first partition entry, which begins at byte 446: type, start sector and sector count.
// The 96 sectors are 49,152 bytes, which is exactly the rest of the image after the volume offset.
void writeMBR(std::span<std::uint8_t> image) {
    image[450] = 0x07;
    writeUInt32LE(image, 454, 2048);
    writeUInt32LE(image, 458, 96);
    image[510] = 0x55;
    image[511] = 0xAA;
}

void writeBootSector(std::span<std::uint8_t> volume) {
    std::ranges::copy(std::string_view("EXFAT   "), volume.begin() + 3);
    writeUInt32LE(volume, 88, 64);  // cluster heap offset, in sectors
    writeUInt32LE(volume, 92, 16);  // cluster count
    writeUInt32LE(volume, 96, 2);   // root directory cluster
    volume[108] = 9;                // 512-byte sectors
    volume[109] = 3;                // 8 sectors per cluster
    volume[510] = 0x55;
    volume[511] = 0xAA;
}

// A deleted File entry without time stamps, its Stream Extension entry and the name entries.
void writeDeletedEntrySet(std::span<std::uint8_t> directory, const std::u16string& name, std::uint64_t dataLength) {
    // Rounded up: with 15 units to an entry, 16 units take (16 + 14) / 15 = 2 entries. An empty
    // name still gets one.
    const std::size_t nameEntries =
        std::max<std::size_t>(1, (name.size() + layout::unitsPerNameEntry - 1) / layout::unitsPerNameEntry);
    directory[0] = layout::fileEntry & ~layout::inUseBit;
    // The count leaves out the File entry itself but includes the Stream Extension entry, hence
    // the extra one.
    directory[layout::secondaryCountOffset] = static_cast<std::uint8_t>(nameEntries + 1);
    writeUInt16LE(directory, layout::fileAttributesOffset, layout::archiveAttribute);

    const auto stream = directory.subspan(layout::entryLength);
    stream[0] = layout::streamExtensionEntry & ~layout::inUseBit;
    // The caller has held the name to 255 units, so the cast keeps the whole length.
    stream[layout::nameLengthOffset] = static_cast<std::uint8_t>(name.size());
    writeUInt32LE(stream, layout::firstClusterOffset, payloadCluster);
    writeUInt64LE(stream, layout::dataLengthOffset, dataLength);

    for (std::size_t j = 0; j < nameEntries; ++j) {
        const auto entry = directory.subspan((2 + j) * layout::entryLength, layout::entryLength);
        entry[0] = layout::fileNameEntry & ~layout::inUseBit;
        // Units past the end of the name stay zero from the image's initial fill.
        for (std::size_t i = 0; i < layout::unitsPerNameEntry && j * layout::unitsPerNameEntry + i < name.size(); ++i) {
            writeUInt16LE(entry, layout::nameUnitsOffset + 2 * i, name[j * layout::unitsPerNameEntry + i]);
        }
    }
}

}  // namespace

std::filesystem::path createSyntheticDeletedExFATMBRImage(const std::filesystem::path& at, const std::string& fileName,
                                                          std::span<const std::uint8_t> payload) {
    // The limit applies to UTF-16 units, not UTF-8 bytes, and is checked before anything is
    // written.
    const std::u16string name = utf16FromUTF8(fileName);
    if (name.size() > longestName) throw std::length_error("An exFAT name holds at most 255 UTF-16 units");

    std::vector<std::uint8_t> image(imageLength, 0);
    writeMBR(image);
    writeBootSector(std::span(image).subspan(volumeOffset));
    writeDeletedEntrySet(std::span(image).subspan(rootDirectoryOffset), name, payload.size());
    // The image has room for 12,288 payload bytes. A longer payload is cut there, while the
    // directory entry still states its full length.
    const std::size_t kept = std::min(payload.size(), image.size() - payloadOffset);
    std::copy_n(payload.begin(), kept, image.begin() + static_cast<std::ptrdiff_t>(payloadOffset));

    host::writeFileAtomically(at, image);
    return at;
}

}  // namespace pelorin::ExFATDeletedEntryScanner
