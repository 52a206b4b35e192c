#include <array>
#include <cstring>
#include <vector>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t maxSteps = 255;
constexpr std::int64_t entropyPiece = 262'146;
constexpr std::uint8_t markerPrefix = 0xFF;
constexpr std::uint8_t startOfImage = 0xD8;
constexpr std::uint8_t endOfImage = 0xD9;
constexpr std::uint8_t app1 = 0xE1;
constexpr std::uint8_t startOfScan = 0xDA;
constexpr std::array<std::uint8_t, 2> endOfImageMarker{markerPrefix, endOfImage};

// Markers that stand alone, without a length: TEM and the restart markers.
bool standsAlone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// After FF inside entropy-coded data: a stuffed zero or a restart marker is still data.
bool continuesData(std::uint8_t marker) { return marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7); }

struct EntropyEnd {
    bool endsImage = false;
    std::int64_t position = 0;  // after EOI, or at the FF of the next marker
};

// Runs through the scan data from `from` to the first marker that is not data, over stretches
// that earlier walks read without reading them again. Where a read comes up short first,
// `shortAt` is where.
std::optional<EntropyEnd> skipEntropyData(const CarveSourceReads& reads, std::uint64_t start, std::int64_t from,
                                          std::int64_t limit, std::optional<std::int64_t>& shortAt) {
    CarveScanDataMemo& known = reads.scanData();
    const auto at = [start](std::int64_t position) { return start + static_cast<std::uint64_t>(position); };
    for (std::int64_t position = from; position < limit;) {
        position = static_cast<std::int64_t>(known.skip(at(position)) - start);
        if (position >= limit) break;
        const std::int64_t wanted = std::min(entropyPiece, limit - position);
        const auto piece = reads.view(at(position), wanted);
        const auto n = static_cast<std::int64_t>(piece.size());
        if (n < wanted) shortAt = position + n;
        if (n < 2) return std::nullopt;
        std::int64_t advance = n - 1;
        for (std::int64_t j = 0; j < n;) {
            const auto* ff = static_cast<const std::uint8_t*>(
                std::memchr(piece.data() + j, markerPrefix, static_cast<std::size_t>(n - j)));
            if (ff == nullptr) break;
            const std::int64_t ffAt = ff - piece.data();
            std::int64_t next = ffAt + 1;
            while (next < n && piece[next] == markerPrefix) ++next;
            if (next == n) {
                // The sequence goes on in the next piece: read it again from its first FF.
                if (ffAt > 0) advance = ffAt;
                break;
            }
            if (continuesData(piece[next])) {
                j = next + 1;
                continue;
            }
            known.remember(at(position), at(position + ffAt));
            if (piece[next] == endOfImage) return EntropyEnd{true, position + next + 1};
            return EntropyEnd{false, position + ffAt};
        }
        known.remember(at(position), at(position + advance));
        position += advance;
    }
    return std::nullopt;
}

// Where the marker chain broke: a marker was expected at `position`, and none stands there.
struct ChainBreak {
    std::int64_t position = 0;
    std::int64_t exifSegments = 0;
};

// Follows the marker chain from the start of image, through every segment and scan, into `walk`'s
// end; where it breaks first, says where.
std::optional<ChainBreak> followMarkers(const CarveSourceReads& reads, std::uint64_t start, std::int64_t limit,
                                        JPEGWalk& walk) {
    if (limit < 4) return std::nullopt;
    const auto head = reads.readBytes(start, 2);
    if (!head || head->size() < 2 || (*head)[0] != markerPrefix || (*head)[1] != startOfImage) return std::nullopt;

    std::int64_t position = 2;
    std::int64_t exifSegments = 0;
    bool inScans = false;
    for (std::int64_t steps = 0;; ++steps) {
        if (limit < position + 2 || steps > maxSteps) return std::nullopt;
        const auto bytes = reads.readBytes(start + static_cast<std::uint64_t>(position), 4);
        if (!bytes || bytes->size() < 2) return std::nullopt;
        const std::vector<std::uint8_t>& b = *bytes;
        if (b[0] != markerPrefix) return ChainBreak{position, exifSegments};
        if (!inScans) walk.segmentsLength = position;
        std::size_t k = 1;
        while (k < b.size() && b[k] == markerPrefix) ++k;
        if (k == b.size()) {
            position += static_cast<std::int64_t>(b.size()) - 1;  // fill bytes; stay on the last one
            continue;
        }
        const std::uint8_t marker = b[k];
        const std::int64_t afterMarker = position + static_cast<std::int64_t>(k) + 1;
        if (marker == startOfImage) {
            // No photo holds another one's start in its chain: this one was cut, and the next begins here.
            walk.end = JPEGEnd{afterMarker - 2, false, exifSegments};
            return std::nullopt;
        }
        if (standsAlone(marker)) {
            position = afterMarker;
            continue;
        }
        if (marker == endOfImage) {
            walk.end = JPEGEnd{afterMarker, true, exifSegments};
            return std::nullopt;
        }

        const auto lengthBytes = reads.readBytes(start + static_cast<std::uint64_t>(afterMarker), 2);
        if (!lengthBytes || lengthBytes->size() < 2) return std::nullopt;
        const std::int64_t segmentLength = RawSourceReader::readUInt16BE(*lengthBytes, 0);
        if (segmentLength < 2) return std::nullopt;
        const std::int64_t segmentEnd = afterMarker + segmentLength;
        if (segmentEnd > limit) return std::nullopt;
        position = segmentEnd;
        if (marker == app1) ++exifSegments;
        if (marker == startOfScan) {
            inScans = true;
            const auto scanEnd = skipEntropyData(reads, start, segmentEnd, limit, walk.readableUpTo);
            if (!scanEnd) return std::nullopt;
            if (scanEnd->endsImage) {
                walk.end = JPEGEnd{scanEnd->position, true, exifSegments};
                return std::nullopt;
            }
            position = scanEnd->position;
        }
    }
}

}  // namespace

JPEGWalk walkJPEGEndOffset(const CarveSourceReads& reads, CarvedFooterSearch& footers, std::uint64_t start,
                           std::int64_t limit) {
    JPEGWalk walk;
    const auto broken = followMarkers(reads, start, limit, walk);
    if (!broken) return walk;
    // The chain is broken: the image ends at the next EOI, if any.
    const std::int64_t rest = limit - broken->position;
    if (rest < 3) return walk;
    const auto found = footers.find(start + static_cast<std::uint64_t>(broken->position), rest, endOfImageMarker);
    if (found) walk.end = JPEGEnd{broken->position + *found + 2, true, broken->exifSegments};
    return walk;
}

std::optional<std::int64_t> walkJPEGChain(const CarveSourceReads& reads, std::uint64_t start, std::int64_t limit) {
    JPEGWalk walk;
    if (followMarkers(reads, start, limit, walk) || !walk.end || !walk.end->reachedTrueEOI) return std::nullopt;
    return walk.end->length;
}

}  // namespace pelorin::CarvedFormatWalks
