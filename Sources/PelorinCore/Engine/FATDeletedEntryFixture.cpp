#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "HostPlatform/FileStorage.hpp"
#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/FATDirectoryLayout.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/SyntheticDiskImage.hpp"
#include "PelorinCore/Engine/UTF16Text.hpp"

namespace pelorin::FATDeletedEntryScanner {
namespace {

using LittleEndianWriter::writeUInt16LE;
using LittleEndianWriter::writeUInt32LE;
namespace layout = FATDirectoryLayout;
using Entry = std::array<std::uint8_t, layout::entryLength>;

// 512-byte sectors, 8 per cluster, 32 reserved, two FATs of 8 sectors: the first FAT starts at
// 16,384, cluster 2 (the root directory) at 24,576 and cluster 3 (the payload) at 28,672.
constexpr std::size_t imageLength = 40'960;
constexpr std::size_t rootDirectoryOffset = 24'576;
constexpr std::size_t payloadOffset = 28'672;
constexpr std::uint16_t payloadCluster = 3;
constexpr std::size_t unitsPerLongNameEntry = layout::longNameUnitOffsets.size();
// The stored short name after its first byte, which deletion overwrote.
constexpr std::string_view shortNameTail = "ELETED~1PD";

void writeBootSector(std::span<std::uint8_t> image) {
    image[0] = 0xEB;
    image[1] = 0x58;
    image[2] = 0x90;
    writeUInt16LE(image, 11, 512);  // bytes per sector
    image[13] = 8;                  // sectors per cluster
    writeUInt16LE(image, 14, 32);   // reserved sectors
    image[16] = 2;                  // FATs
    writeUInt16LE(image, 22, 0);    // no FAT12/16 size: this is FAT32
    writeUInt32LE(image, 36, 8);    // sectors per FAT
    writeUInt32LE(image, 44, 2);    // root directory cluster
    image[510] = 0x55;
    image[511] = 0xAA;
}

// Deleted long-name entries, last fragment first, for the name and its terminating zero unit.
std::vector<Entry> longNameEntries(const std::string& fileName) {
    std::u16string units = utf16FromUTF8(fileName);
    units.push_back(u'\0');
    const std::size_t fragments = (units.size() + unitsPerLongNameEntry - 1) / unitsPerLongNameEntry;
    std::vector<Entry> entries;
    for (std::size_t f = fragments; f-- > 0;) {
        Entry entry;
        entry.fill(0xFF);
        entry[0] = layout::deletedMarker;
        entry[layout::attributesOffset] = layout::longNameAttributes;
        entry[12] = 0;
        entry[13] = 0;
        writeUInt16LE(entry, layout::firstClusterLowOffset, 0);
        for (std::size_t i = 0; i < unitsPerLongNameEntry && f * unitsPerLongNameEntry + i < units.size(); ++i) {
            writeUInt16LE(entry, layout::longNameUnitOffsets[i], units[f * unitsPerLongNameEntry + i]);
        }
        entries.push_back(entry);
    }
    return entries;
}

// Its date field is left as spaces, 0x2020, whose day is 0: the file has no modification time.
Entry shortEntry(std::uint32_t payloadLength) {
    Entry entry;
    entry.fill(0x20);
    entry[0] = layout::deletedMarker;
    std::ranges::copy(shortNameTail, entry.begin() + 1);
    entry[layout::attributesOffset] = layout::archiveBit;
    writeUInt16LE(entry, layout::firstClusterHighOffset, 0);
    writeUInt16LE(entry, layout::firstClusterLowOffset, payloadCluster);
    writeUInt32LE(entry, layout::fileSizeOffset, payloadLength);
    return entry;
}

}  // namespace

std::filesystem::path createSyntheticDeletedFAT32Image(const std::filesystem::path& at, const std::string& fileName,
                                                       std::span<const std::uint8_t> payload) {
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("A FAT32 file holds less than 4 GiB");
    }
    std::vector<std::uint8_t> image(imageLength, 0);
    writeBootSector(image);

    std::vector<Entry> directory = longNameEntries(fileName);
    directory.push_back(shortEntry(static_cast<std::uint32_t>(payload.size())));
    // A name too long for the image is cut off where the image ends.
    std::size_t slot = rootDirectoryOffset;
    for (const Entry& entry : directory) {
        if (slot + entry.size() > image.size()) break;
        std::ranges::copy(entry, image.begin() + static_cast<std::ptrdiff_t>(slot));
        slot += entry.size();
    }
    SyntheticDiskImage::copyClipped(image, payloadOffset, payload);

    host::writeFileAtomically(at, image);
    return at;
}

}  // namespace pelorin::FATDeletedEntryScanner
