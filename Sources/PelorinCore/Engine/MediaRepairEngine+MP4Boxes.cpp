// Reading the top-level boxes of an ISO media file, and shifting the chunk offsets of a `moov` box
// so that it can describe media data that now lies elsewhere.

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "PelorinCore/Engine/BigEndianWriter.hpp"
#include "PelorinCore/Engine/MP4BoxHeader.hpp"
#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin {

namespace {

using RawSourceReader::readUInt32BE;
using RawSourceReader::readUInt64BE;

constexpr std::size_t boxHeaderSize = 8;
// The first entry of a chunk-offset table follows the version, flags and entry count.
constexpr std::size_t firstEntryInContent = 8;
constexpr std::array<std::string_view, 7> containerTypes{"moov", "trak", "mdia", "minf", "stbl", "edts", "udta"};
// A real index keeps its tables five containers deep (moov, trak, mdia, minf, stbl). The reference is a
// file the user picks: containers nested deeper than any camera writes are stepped over, not entered,
// so thousands of nested boxes cannot exhaust the stack.
constexpr int deepestContainer = 16;

std::string boxType(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const bool ascii =
        std::all_of(type.begin(), type.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? type : "????";
}

std::uint32_t shifted32(std::uint32_t value, std::int64_t delta) {
    const std::int64_t moved = static_cast<std::int64_t>(value) + delta;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t shifted64(std::uint64_t value, std::int64_t delta) {
    if (delta < 0) {
        const auto down = static_cast<std::uint64_t>(-(delta + 1)) + 1;
        return value > down ? value - down : 0;
    }
    const auto up = static_cast<std::uint64_t>(delta);
    return value > std::numeric_limits<std::uint64_t>::max() - up ? std::numeric_limits<std::uint64_t>::max()
                                                                  : value + up;
}

// Shifts the entries of one table: only those that fit in the box, however many its count claims.
template <class Entry>
std::int64_t patchTable(std::vector<std::uint8_t>& bytes, std::size_t content, std::size_t end, std::int64_t delta) {
    const std::size_t room = (end - content - firstEntryInContent) / sizeof(Entry);
    const std::size_t entries =
        std::min<std::size_t>(room, readUInt32BE(bytes, static_cast<std::int64_t>(content + 4)));
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = content + firstEntryInContent + i * sizeof(Entry);
        if constexpr (sizeof(Entry) == 4) {
            BigEndianWriter::writeUInt32BE(bytes, at,
                                           shifted32(readUInt32BE(bytes, static_cast<std::int64_t>(at)), delta));
        } else {
            BigEndianWriter::writeUInt64BE(bytes, at,
                                           shifted64(readUInt64BE(bytes, static_cast<std::int64_t>(at)), delta));
        }
    }
    return static_cast<std::int64_t>(entries);
}

std::int64_t patchAtoms(std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end, std::int64_t delta,
                        int depth = 0) {
    std::int64_t changed = 0;
    std::size_t position = begin;
    while (end - position >= boxHeaderSize) {
        const auto header = mediarepair::readBoxHeader(std::span(bytes.data(), end), position);
        if (!header || header->size < header->length || header->size > end - position) break;
        const auto size = static_cast<std::size_t>(header->size);
        const std::string type = boxType(bytes, position);
        const bool container = std::find(containerTypes.begin(), containerTypes.end(), type) != containerTypes.end();
        const std::size_t content = position + header->length;
        const bool table = size >= header->length + firstEntryInContent;
        if (container && depth < deepestContainer) {
            changed += patchAtoms(bytes, content, position + size, delta, depth + 1);
        } else if (type == "stco" && table) {
            changed += patchTable<std::uint32_t>(bytes, content, position + size, delta);
        } else if (type == "co64" && table) {
            changed += patchTable<std::uint64_t>(bytes, content, position + size, delta);
        }
        position += size;
    }
    return changed;
}

}  // namespace

std::vector<MediaRepairEngine::MP4BoxInfo> MediaRepairEngine::inspectMP4Boxes(std::span<const std::uint8_t> bytes) {
    std::vector<MP4BoxInfo> boxes;
    const std::size_t length = bytes.size();
    std::size_t position = 0;
    while (length - position >= boxHeaderSize) {
        const auto header = mediarepair::readBoxHeader(bytes, position);
        const std::uint64_t size = header ? header->size : 1;
        std::string type = boxType(bytes, position);
        const auto offset = static_cast<std::int64_t>(position);
        const auto toEnd = static_cast<std::int64_t>(length - position);
        if (size == 0) {
            boxes.push_back({std::move(type), offset, toEnd});
            break;
        }
        if (header && size >= header->length && size <= length - position) {
            boxes.push_back({std::move(type), offset, static_cast<std::int64_t>(size)});
            position += size;
            continue;
        }
        // A header or payload cut short by the end of the recording still counts; anything else
        // past this point cannot be trusted.
        if (type == "mdat" || type == "ftyp") boxes.push_back({std::move(type), offset, toEnd});
        break;
    }
    return boxes;
}

std::int64_t MediaRepairEngine::patchChunkOffsetAtoms(std::vector<std::uint8_t>& bytes, std::int64_t delta) {
    return patchAtoms(bytes, 0, bytes.size(), delta);
}

}  // namespace pelorin
