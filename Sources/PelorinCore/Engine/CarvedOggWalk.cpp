#include <algorithm>
#include <map>
#include <set>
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

// The first bytes of a stream's first packet name its codec and the codec's fixed settings
// (Vorbis: version, channels and sampling rate; Opus: version, channels, pre-skip and rate).
constexpr std::size_t identityLength = 16;

struct Page {
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::int64_t length = 0;
    Bytes identity;  // of a first page: the first bytes of its packet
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
    const auto body = page->begin() + pageHeader + segments;
    const auto identity = std::min<std::ptrdiff_t>(page->end() - body, std::ptrdiff_t{identityLength});
    return Page{h[5], RawSourceReader::readUInt32LE(h, 14), RawSourceReader::readUInt32LE(h, 18), length,
                (h[5] & firstPage) != 0 ? Bytes(body, body + identity) : Bytes{}};
}

// Where the page at `at` ends by its header and lacing table, as far as the walk's limit, when it
// carries on a stream of the file (its serial with the next sequence number): a page cut short, or
// whose data were overwritten, is still the file's as far as it goes.
std::optional<std::int64_t> cutPageEnd(const Walk& walk, std::int64_t at,
                                       const std::map<std::uint32_t, std::uint32_t>& open) {
    const std::uint64_t offset = walk.start + static_cast<std::uint64_t>(at);
    const auto header = walk.reads.readBytes(offset, std::min(pageHeader, walk.limit - at));
    if (!header || std::ssize(*header) != pageHeader) return std::nullopt;
    const Bytes& h = *header;
    if (h[0] != 'O' || h[1] != 'g' || h[2] != 'g' || h[3] != 'S' || h[4] != 0 || (h[5] & firstPage) != 0) {
        return std::nullopt;
    }
    const auto stream = open.find(RawSourceReader::readUInt32LE(h, 14));
    if (stream == open.end() || stream->second != RawSourceReader::readUInt32LE(h, 18)) return std::nullopt;
    const std::int64_t segments = h[26];
    const auto table = walk.reads.readBytes(offset + pageHeader, std::min(segments, walk.limit - at - pageHeader));
    std::int64_t length = pageHeader + segments;
    if (table && std::ssize(*table) == segments) {
        for (const std::uint8_t lacing : *table) length += lacing;
    }
    return std::min(at + length, walk.limit);
}

}  // namespace

// A file opens with the first page of each of its logical streams; every page after them carries
// on one of those streams with the next sequence number, and the file ends with the page that
// closes the last open stream. A new set of first pages after that continues the file as a chained
// stream does (a radio recording, one link a track): each link of a chain carries the codec and
// settings of the first and a serial number none before it had. Anything else is the next file.
std::optional<StructureEnd> walkOgg(const Walk& walk) {
    const auto first = pageAt(walk, 0);
    if (!first || (first->flags & firstPage) == 0 || (first->flags & continued) != 0) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, first->length, false};

    std::map<std::uint32_t, std::uint32_t> open;  // serial → the next sequence number
    std::set<std::uint32_t> seen;
    std::vector<Bytes> chain;  // the first link's codecs, in the order of its first pages
    std::vector<Bytes> link;   // those of the link being read
    std::int64_t at = 0;
    std::int64_t closedAt = 0;  // where the last link that closed every stream ended
    bool started = false;       // pages other than first pages came since the last set of first pages
    for (auto page = first; page; page = pageAt(walk, at)) {
        if ((page->flags & firstPage) != 0) {
            if (started && !open.empty()) break;  // a first page in the middle of a stream
            if (!seen.insert(page->serial).second) break;
            link.push_back(page->identity);
            if (closedAt > 0 && (link.size() > chain.size() || link.back() != chain[link.size() - 1])) break;
            open[page->serial] = page->sequence + 1;
        } else {
            const auto stream = open.find(page->serial);
            if (stream == open.end() || stream->second != page->sequence) break;
            if (!started && closedAt == 0) chain = link;
            if (!started && link.size() != chain.size()) break;
            ++stream->second;
            started = true;
        }
        at += page->length;
        if ((page->flags & lastPage) != 0) {
            open.erase(page->serial);
            if (open.empty()) {
                started = false;
                link.clear();
                closedAt = at;
            }
        }
        if (open.empty()) {
            // Closed: a chained stream may follow.
            const auto next = pageAt(walk, at);
            if (!next || (next->flags & firstPage) == 0) return StructureEnd{at, at, true};
        }
    }
    // A link that does not continue the chain, or was cut, is the next file's.
    if (closedAt > 0) return StructureEnd{closedAt, closedAt, true};
    // Cut: what survived of the page it was cut in is its own, though nothing vouches for it.
    return StructureEnd{cutPageEnd(walk, at, open).value_or(at), at, false};
}

}  // namespace pelorin::CarvedStreamWalks
