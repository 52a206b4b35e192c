#include <algorithm>
#include <map>
#include <vector>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t pageHeader = 27;
constexpr std::int64_t crcAt = 22;
constexpr std::uint8_t continued = 0x01;
constexpr std::uint8_t firstPage = 0x02;
constexpr std::uint8_t lastPage = 0x04;

struct Page {
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::int64_t length = 0;
};

// The page at `at`, whole and with its CRC; nothing when there is none.
std::optional<Page> pageAt(const Walk& walk, std::int64_t at) {
    if (at + pageHeader > walk.limit) return std::nullopt;
    const std::uint64_t offset = walk.start + static_cast<std::uint64_t>(at);
    const auto header = walk.reads.readBytes(offset, pageHeader);
    if (!header || std::ssize(*header) != pageHeader) return std::nullopt;
    const Bytes& h = *header;
    if (h[0] != 'O' || h[1] != 'g' || h[2] != 'g' || h[3] != 'S' || h[4] != 0 ||
        (h[5] & ~(continued | firstPage | lastPage)) != 0) {
        return std::nullopt;
    }
    const std::int64_t segments = h[26];
    const auto table = walk.reads.readBytes(offset + pageHeader, segments);
    if (!table || std::ssize(*table) != segments) return std::nullopt;
    std::int64_t length = pageHeader + segments;
    for (const std::uint8_t lacing : *table) length += lacing;
    if (at + length > walk.limit) return std::nullopt;
    auto page = walk.reads.readBytes(offset, length);
    if (!page || std::ssize(*page) != length) return std::nullopt;
    const std::uint32_t stated = RawSourceReader::readUInt32LE(*page, crcAt);
    std::fill_n(page->begin() + crcAt, 4, std::uint8_t{0});
    if (FormatChecksums::oggCRC(*page) != stated) return std::nullopt;
    return Page{h[5], RawSourceReader::readUInt32LE(h, 14), RawSourceReader::readUInt32LE(h, 18), length};
}

}  // namespace

// A file opens with the first page of each of its logical streams; every page after them carries
// on one of those streams with the next sequence number, and the file ends with the page that
// closes the last open stream. Chained streams (a new set of first pages after all are closed)
// belong to the same file.
std::optional<StructureEnd> walkOgg(const Walk& walk) {
    const auto first = pageAt(walk, 0);
    if (!first || (first->flags & firstPage) == 0 || (first->flags & continued) != 0) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, first->length, false};

    std::map<std::uint32_t, std::uint32_t> open;  // serial → the next sequence number
    std::int64_t at = 0;
    bool started = false;  // pages other than first pages came since the last set of first pages
    for (auto page = first; page; page = pageAt(walk, at)) {
        const bool opens = (page->flags & firstPage) != 0;
        if (opens) {
            if (started && !open.empty()) break;  // a first page in the middle of a stream
            if (open.contains(page->serial)) break;
            open[page->serial] = page->sequence + 1;
        } else {
            const auto stream = open.find(page->serial);
            if (stream == open.end() || stream->second != page->sequence) break;
            ++stream->second;
            started = true;
        }
        at += page->length;
        if ((page->flags & lastPage) != 0) {
            open.erase(page->serial);
            if (open.empty()) started = false;
        }
        if (open.empty()) {
            // Closed: a chained stream may follow.
            const auto next = pageAt(walk, at);
            if (!next || (next->flags & firstPage) == 0) return StructureEnd{at, at, true};
        }
    }
    return StructureEnd{at, at, false};
}

}  // namespace pelorin::CarvedStreamWalks
