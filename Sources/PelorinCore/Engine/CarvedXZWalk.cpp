#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t streamHeader = 12;
constexpr std::int64_t streamFooter = 12;
constexpr std::array<std::uint8_t, 2> footerMagic{'Y', 'Z'};
// A stream's footer is searched for this far; its index is read up to this long.
constexpr std::int64_t searchLimit = 25 * 1'048'576;
constexpr std::int64_t largestIndex = 1'048'576;

// The multibyte integer at `at` (which moves past it); nothing when it runs on past nine bytes.
std::optional<std::uint64_t> integerAt(std::span<const std::uint8_t> bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 63 && at < bytes.size(); shift += 7) {
        const std::uint8_t byte = bytes[at++];
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
}

// Whether `index` (the bytes before a footer) is a sound index whose blocks fill `blocks` bytes.
bool indexAccountsFor(const Bytes& index, std::int64_t blocks) {
    if (index.size() < 8 || index[0] != 0 || index.size() % 4 != 0) return false;
    const std::span<const std::uint8_t> body(index.data(), index.size() - 4);
    if (FormatChecksums::crc32(body) != RawSourceReader::readUInt32LE(index, std::ssize(index) - 4)) return false;
    std::size_t at = 1;
    const auto records = integerAt(body, at);
    if (!records || *records > body.size()) return false;
    std::uint64_t total = 0;
    for (std::uint64_t r = 0; r < *records; ++r) {
        const auto unpadded = integerAt(body, at);
        if (!unpadded || !integerAt(body, at)) return false;
        total += (*unpadded + 3) / 4 * 4;
    }
    return total == static_cast<std::uint64_t>(blocks);
}

}  // namespace

// An XZ stream: a header with its flags and their CRC-32, blocks, an index listing the blocks'
// sizes, and a footer that repeats the flags and gives the index's size, all under CRC-32. The
// stream ends at the first "YZ" whose footer, index and blocks account for every byte before it.
std::optional<StructureEnd> walkXZ(const Walk& walk, CarvedFooterSearch& footers) {
    const auto header = walk.reads.readBytes(walk.start, streamHeader);
    if (!header || std::ssize(*header) != streamHeader || (*header)[6] != 0 || (*header)[7] > 0x0F) {
        return std::nullopt;
    }
    if (FormatChecksums::crc32(std::span(*header).subspan(6, 2)) != RawSourceReader::readUInt32LE(*header, 8)) {
        return std::nullopt;
    }
    if (walk.headerOnly) return StructureEnd{walk.limit, streamHeader, false};

    const std::int64_t limit = std::min(walk.limit, searchLimit);
    for (std::int64_t from = streamHeader; from < limit;) {
        const auto found = footers.find(walk.start + static_cast<std::uint64_t>(from), limit - from, footerMagic);
        if (!found) break;
        const std::int64_t end = from + *found + std::ssize(footerMagic);
        from = end - 1;
        const std::int64_t footerAt = end - streamFooter;
        if (footerAt < streamHeader) continue;
        const auto footer = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(footerAt), streamFooter);
        if (!footer || std::ssize(*footer) != streamFooter || (*footer)[8] != (*header)[6] ||
            (*footer)[9] != (*header)[7] ||
            FormatChecksums::crc32(std::span(*footer).subspan(4, 6)) != RawSourceReader::readUInt32LE(*footer, 0)) {
            continue;
        }
        const std::int64_t indexLength = (static_cast<std::int64_t>(RawSourceReader::readUInt32LE(*footer, 4)) + 1) * 4;
        const std::int64_t indexAt = footerAt - indexLength;
        if (indexAt < streamHeader || indexLength > largestIndex) continue;
        const auto index = walk.reads.readBytes(walk.start + static_cast<std::uint64_t>(indexAt), indexLength);
        if (index && indexAccountsFor(*index, indexAt - streamHeader)) return StructureEnd{end, end, true};
    }
    // Cut before its footer: only the header is vouched for.
    return StructureEnd{std::min(walk.limit, std::int64_t{262'144}), streamHeader, false};
}

}  // namespace pelorin::CarvedStreamWalks
