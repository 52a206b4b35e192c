#include <algorithm>
#include <deque>
#include <set>
#include <vector>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t tiffHeader = 8;
constexpr std::int64_t entryLength = 12;
constexpr std::int64_t mostEntries = 1024;
constexpr std::size_t mostDirectories = 64;
// Strip and tile tables longer than this are taken as far as this.
constexpr std::int64_t mostTableValues = 1 << 20;

// Byte sizes of the field types 1 to 13 (BYTE to IFD).
constexpr std::int64_t typeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

constexpr std::uint16_t stripOffsets = 273;
constexpr std::uint16_t stripByteCounts = 279;
constexpr std::uint16_t tileOffsets = 324;
constexpr std::uint16_t tileByteCounts = 325;
constexpr std::uint16_t thumbnailOffset = 513;
constexpr std::uint16_t thumbnailLength = 514;
// Tags whose values point at further directories.
constexpr std::uint16_t directoryTags[] = {330, 34665, 34853, 40965};

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::int64_t valueAt = 0;  // from the file's start: inside the entry, or where it points
};

class TIFFReader {
public:
    TIFFReader(const Walk& walk, bool littleEndian) : walk_(walk), little_(littleEndian) {}

    std::uint32_t u32(const Bytes& b, std::int64_t at) const {
        return little_ ? RawSourceReader::readUInt32LE(b, at) : RawSourceReader::readUInt32BE(b, at);
    }
    std::uint16_t u16(const Bytes& b, std::int64_t at) const {
        return little_ ? RawSourceReader::readUInt16LE(b, at) : RawSourceReader::readUInt16BE(b, at);
    }
    std::optional<Bytes> read(std::int64_t at, std::int64_t count) const {
        if (at < 0 || count < 0 || at + count > walk_.limit) return std::nullopt;
        auto bytes = walk_.reads.readBytes(walk_.start + static_cast<std::uint64_t>(at), count);
        if (!bytes || std::ssize(*bytes) != count) return std::nullopt;
        return bytes;
    }

    // The entries of the directory at `at`, and the offset of the next one; nothing when the
    // directory is not sound: 1 to 1,024 entries of known types in ascending tag order, every
    // value that does not fit its entry lying after the header and within the limit.
    struct Directory {
        std::vector<Entry> entries;
        std::uint32_t next = 0;
        std::int64_t structureEnd = 0;
    };
    std::optional<Directory> directory(std::int64_t at) const {
        const auto countBytes = read(at, 2);
        if (!countBytes) return std::nullopt;
        const std::int64_t count = u16(*countBytes, 0);
        if (count < 1 || count > mostEntries) return std::nullopt;
        const auto table = read(at + 2, count * entryLength + 4);
        if (!table) return std::nullopt;
        Directory directory;
        directory.structureEnd = at + 2 + count * entryLength + 4;
        directory.next = u32(*table, count * entryLength);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t e = i * entryLength;
            Entry entry{u16(*table, e), u16(*table, e + 2), u32(*table, e + 4), at + 2 + e + 8};
            if (entry.type < 1 || entry.type > 13) return std::nullopt;
            if (!directory.entries.empty() && entry.tag <= directory.entries.back().tag) return std::nullopt;
            const std::int64_t bytes = static_cast<std::int64_t>(entry.count) * typeSizes[entry.type];
            if (bytes > 4) {
                entry.valueAt = u32(*table, e + 8);
                if (entry.valueAt < tiffHeader || entry.valueAt + bytes > walk_.limit) return std::nullopt;
                directory.structureEnd = std::max(directory.structureEnd, entry.valueAt + bytes);
            }
            directory.entries.push_back(entry);
        }
        return directory;
    }

    // The values of a SHORT or LONG entry.
    std::optional<std::vector<std::int64_t>> values(const Entry& entry) const {
        if (entry.type != 3 && entry.type != 4 && entry.type != 13) return std::nullopt;
        const std::int64_t size = typeSizes[entry.type];
        const std::int64_t count = std::min<std::int64_t>(entry.count, mostTableValues);
        const auto bytes = read(entry.valueAt, count * size);
        if (!bytes) return std::nullopt;
        std::vector<std::int64_t> values;
        for (std::int64_t i = 0; i < count; ++i) {
            values.push_back(size == 2 ? u16(*bytes, i * 2) : u32(*bytes, i * 4));
        }
        return values;
    }

private:
    const Walk& walk_;
    bool little_;
};

const Entry* find(const std::vector<Entry>& entries, std::uint16_t tag) {
    const auto found = std::ranges::find(entries, tag, &Entry::tag);
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

// The file runs to the end of its furthest directory, value or image data (strips, tiles, a
// thumbnail); the directories and their values are checked, the image data behind the last of
// them only named.
std::optional<StructureEnd> walkTIFF(const Walk& walk) {
    const auto header = walk.reads.readBytes(walk.start, tiffHeader);
    if (!header || std::ssize(*header) != tiffHeader || (*header)[0] != (*header)[1]) return std::nullopt;
    const TIFFReader tiff(walk, (*header)[0] == 'I');
    if (tiff.u16(*header, 2) != 42) return std::nullopt;
    const std::int64_t first = tiff.u32(*header, 4);
    if (first < tiffHeader) return std::nullopt;
    const auto firstDirectory = tiff.directory(first);
    if (!firstDirectory) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, tiffHeader, false};

    StructureEnd end{0, 0, true};
    std::deque<std::int64_t> pending{first};
    std::set<std::int64_t> visited;
    while (!pending.empty() && visited.size() < mostDirectories) {
        const std::int64_t at = pending.front();
        pending.pop_front();
        if (!visited.insert(at).second) continue;
        const auto directory = tiff.directory(at);
        if (!directory) {
            end.whole = false;
            continue;
        }
        end.vouched = std::max(end.vouched, directory->structureEnd);
        if (directory->next != 0) pending.push_back(directory->next);
        for (const std::uint16_t tag : directoryTags) {
            if (const Entry* entry = find(directory->entries, tag)) {
                for (const std::int64_t offset : tiff.values(*entry).value_or(std::vector<std::int64_t>{})) {
                    pending.push_back(offset);
                }
            }
        }
        for (const auto& [offsetsTag, countsTag] : {std::pair{stripOffsets, stripByteCounts},
                                                    std::pair{tileOffsets, tileByteCounts},
                                                    std::pair{thumbnailOffset, thumbnailLength}}) {
            const Entry* offsets = find(directory->entries, offsetsTag);
            const Entry* counts = find(directory->entries, countsTag);
            if (offsets == nullptr || counts == nullptr) continue;
            const auto starts = tiff.values(*offsets);
            const auto lengths = tiff.values(*counts);
            if (!starts || !lengths || starts->size() != lengths->size()) {
                end.whole = false;
                continue;
            }
            for (std::size_t i = 0; i < starts->size(); ++i) {
                const std::int64_t dataEnd = (*starts)[i] + (*lengths)[i];
                if (dataEnd > walk.limit) {
                    end.whole = false;
                } else {
                    end.length = std::max(end.length, dataEnd);
                }
            }
        }
    }
    end.length = std::max(end.length, end.vouched);
    return end;
}

}  // namespace pelorin::CarvedStreamWalks
