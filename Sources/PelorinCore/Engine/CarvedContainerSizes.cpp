/*
 * Works out how long a Windows Media file or an office compound file is from structures inside it.
 * Both functions read a fixed head, check its fields, then follow the sizes or sector numbers it
 * gives to the structure that fixes the end. A short or failed read, or a value out of bounds,
 * ends the attempt with nothing. They keep no state between calls, and positions found in the file
 * are counted from `start`.
 */
#include "PelorinCore/Engine/CarvedContainerSizes.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedContainerSizes {
namespace {

using Bytes = std::vector<std::uint8_t>;
using GUID = std::array<std::uint8_t, 16>;

constexpr std::int64_t objectHead = 24;  // an object's GUID and 64-bit size
constexpr std::int64_t headerObjectHead = 30;  // and the header's child count and two reserved bytes
// Header objects hold metadata and at times cover art, never more than this.
constexpr std::int64_t largestHeaderObject = 16 * 1'048'576;
// An object shorter than this is passed over, so the reads at 40 and 88, both counted from the
// object's own start, stay inside it.
constexpr std::int64_t filePropertiesLength = 104;
constexpr std::int64_t fileSizeAt = 40;
constexpr std::int64_t flagsAt = 88;
constexpr std::uint32_t broadcastFlag = 1;

constexpr GUID filePropertiesObject{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                    0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr GUID dataObject{0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Does no bounds check: the caller makes sure that 16 bytes follow `at`.
bool isGUID(const Bytes& bytes, std::int64_t at, const GUID& guid) {
    return std::equal(guid.begin(), guid.end(), bytes.begin() + at);
}

// Compound files: the header's fields, and the markers of the allocation table.
constexpr std::int64_t compoundHeader = 512;
constexpr std::int64_t headerTableEntries = 109;
constexpr std::int64_t headerTableAt = 76;
constexpr std::uint32_t freeSector = 0xFFFFFFFF;
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
// Numbers up to this one name sectors; those above are markers and must not be turned into
// offsets.
constexpr std::uint32_t largestSectorNumber = 0xFFFFFFFA;

}  // namespace

std::optional<StatedSize> windowsMediaSize(const CarveSourceReads& reads, std::uint64_t start, std::int64_t available) {
    const auto head = reads.readBytes(start, headerObjectHead);
    if (!head || std::ssize(*head) != headerObjectHead) return std::nullopt;
    const std::uint64_t headerSize = RawSourceReader::readUInt64LE(*head, 16);
    // The size comes from the file itself, so it is bounded before it decides how much memory the
    // next read takes.
    if (headerSize < static_cast<std::uint64_t>(headerObjectHead) ||
        headerSize > static_cast<std::uint64_t>(std::min(available, largestHeaderObject))) {
        return std::nullopt;
    }
    const auto header = reads.readBytes(start, static_cast<std::int64_t>(headerSize));
    if (!header || header->size() != headerSize) return std::nullopt;
    const std::int64_t count = RawSourceReader::readUInt32LE(*header, 24);
    std::optional<std::int64_t> statedSize;
    std::int64_t at = headerObjectHead;
    for (std::int64_t child = 0; child < count; ++child) {
        if (std::ssize(*header) - at < objectHead) return std::nullopt;
        const std::uint64_t size = RawSourceReader::readUInt64LE(*header, at + 16);
        // Compared with what is left instead of added to `at`, since a 64-bit size could overflow
        // the sum. The lower bound of 24 moves the walk forward each time, so a huge child count
        // runs out of header instead of looping on.
        if (size < static_cast<std::uint64_t>(objectHead) || size > static_cast<std::uint64_t>(std::ssize(*header) - at)) {
            return std::nullopt;
        }
        if (isGUID(*header, at, filePropertiesObject) && size >= static_cast<std::uint64_t>(filePropertiesLength)) {
            const bool broadcast = (RawSourceReader::readUInt32LE(*header, at + flagsAt) & broadcastFlag) != 0;
            if (broadcast) return std::nullopt;
            // Clamped because the field is unsigned: a value above INT64_MAX would turn negative
            // in the cast.
            statedSize = static_cast<std::int64_t>(
                std::min<std::uint64_t>(RawSourceReader::readUInt64LE(*header, at + fileSizeAt), INT64_MAX));
        }
        at += static_cast<std::int64_t>(size);
    }
    // The children fill the header exactly: its size is the file's own.
    if (at != std::ssize(*header)) return std::nullopt;
    const std::int64_t dataAt = at;
    const auto data = reads.readBytes(start + static_cast<std::uint64_t>(dataAt), objectHead);
    if (!data || std::ssize(*data) != objectHead || !isGUID(*data, 0, dataObject)) return std::nullopt;
    const std::uint64_t dataSize = RawSourceReader::readUInt64LE(*data, 16);
    // Keeps the sum below from overflowing.
    if (dataSize < static_cast<std::uint64_t>(objectHead) || dataSize > static_cast<std::uint64_t>(INT64_MAX - dataAt)) {
        return std::nullopt;
    }
    // With a header of 134 bytes and a data object of 1000, the data ends at 1134. A stated size
    // of 1200 wins over that, one of 900 does not, and 134 + 24 = 158 bytes count as checked.
    const std::int64_t dataEnd = dataAt + static_cast<std::int64_t>(dataSize);
    // The file's size counts the indexes behind the data as well; one smaller than the data's end is no size.
    return StatedSize{std::max(statedSize.value_or(dataEnd), dataEnd), dataAt + objectHead};
}

std::optional<StatedSize> compoundFileSize(const CarveSourceReads& reads, std::uint64_t start, std::int64_t available) {
    const auto header = reads.readBytes(start, compoundHeader);
    if (!header || std::ssize(*header) != compoundHeader) return std::nullopt;
    const std::uint16_t major = RawSourceReader::readUInt16LE(*header, 26);
    const std::uint16_t shift = RawSourceReader::readUInt16LE(*header, 30);
    // Besides the byte order mark and the small-sector shift, version and sector size have to
    // agree: 512 bytes for version 3, 4096 for version 4.
    if (RawSourceReader::readUInt16LE(*header, 28) != 0xFFFE || RawSourceReader::readUInt16LE(*header, 32) != 6 ||
        !((major == 3 && shift == 9) || (major == 4 && shift == 12))) {
        return std::nullopt;
    }
    const std::int64_t sector = std::int64_t{1} << shift;
    const std::int64_t perSector = sector / 4;
    const std::int64_t tableSectors = RawSourceReader::readUInt32LE(*header, 44);
    const std::int64_t extraSectors = RawSourceReader::readUInt32LE(*header, 72);
    // A table can describe no more sectors than the source holds past the header.
    const std::int64_t mostSectors = available / sector;
    // For 1 MiB available and 512-byte sectors, that is 2048 sectors at 128 entries per table
    // sector, so at most 16 + 1 table sectors pass. This also limits how much the loops below
    // read.
    if (tableSectors < 1 || tableSectors > mostSectors / perSector + 1 || extraSectors > tableSectors) {
        return std::nullopt;
    }
    // Sector 0 begins one whole sector into the file, behind the header, hence the + 1.
    const auto sectorAt = [&](std::int64_t number) { return start + static_cast<std::uint64_t>((number + 1) * sector); };
    std::vector<std::int64_t> tables;
    for (std::int64_t i = 0; i < std::min(tableSectors, headerTableEntries); ++i) {
        tables.push_back(RawSourceReader::readUInt32LE(*header, headerTableAt + 4 * i));
    }
    // The rest of the table's sectors are listed in a chain of sectors of their own.
    std::uint32_t next = RawSourceReader::readUInt32LE(*header, 68);
    // Each list sector gives 127 numbers at 512 bytes, its last entry being the link to the next
    // list. A table of 300 sectors takes 109 from the header, 127 from the first list and 64 from
    // the second.
    for (std::int64_t hops = 0; std::ssize(tables) < tableSectors; ++hops) {
        // The hop limit ends a chain that loops back on itself, and a marker in place of a link
        // ends it too early to be sound.
        if (hops >= extraSectors || next > largestSectorNumber) return std::nullopt;
        const auto list = reads.readBytes(sectorAt(next), sector);
        if (!list || std::ssize(*list) != sector) return std::nullopt;
        for (std::int64_t i = 0; i < perSector - 1 && std::ssize(tables) < tableSectors; ++i) {
            tables.push_back(RawSourceReader::readUInt32LE(*list, 4 * i));
        }
        next = RawSourceReader::readUInt32LE(*list, 4 * (perSector - 1));
    }
    std::int64_t lastUsed = -1;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (tables[t] > largestSectorNumber) return std::nullopt;
        const auto table = reads.readBytes(sectorAt(tables[t]), sector);
        if (!table || std::ssize(*table) != sector) return std::nullopt;
        for (std::int64_t i = 0; i < perSector; ++i) {
            const std::uint32_t entry = RawSourceReader::readUInt32LE(*table, 4 * i);
            if (entry == freeSector) continue;
            // Of the values above the sector numbers, this turns away just 0xFFFFFFFB; the other
            // markers count as sectors in use.
            if (entry > largestSectorNumber && entry != endOfChain && entry < 0xFFFFFFFC) return std::nullopt;
            // Table sectors are taken in file order, so entry i of table t stands for sector t *
            // perSector + i; reordering `tables` would give a wrong size.
            lastUsed = static_cast<std::int64_t>(t) * perSector + i;
        }
    }
    if (lastUsed < 0) return std::nullopt;
    // Sector n ends at (n + 2) * sector: if 9 is the last one used, with 512-byte sectors, the
    // file is 5632 bytes long.
    return StatedSize{(lastUsed + 2) * sector, compoundHeader};
}

}  // namespace pelorin::CarvedContainerSizes
