/*
 * Follows ZIP local headers from a start offset, finding each next header from the lengths in the
 * one before. The walk ends at the first header that fails a check, keeping what earlier ones
 * established.
 */
#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t localHeader = 30;
constexpr std::int64_t mostMembers = 4096;
constexpr std::uint16_t sizesAfterData = 1u << 3;  // flag of a member whose sizes follow its data

bool isLocalHeader(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4;
}

}  // namespace

ZIPMembers walkZIPLocalHeaders(const CarveSourceReads& reads, std::uint64_t start, std::int64_t maxLength) {
    constexpr std::int64_t longestName = 512;
    ZIPMembers members;
    std::int64_t position = 0;
    for (std::int64_t count = 0; count < mostMembers && position + localHeader <= maxLength; ++count) {
        const auto header = reads.readBytes(start + static_cast<std::uint64_t>(position), localHeader);
        if (!header || std::ssize(*header) < localHeader || !isLocalHeader(*header)) break;
        const std::int64_t nameLength = RawSourceReader::readUInt16LE(*header, 26);
        const std::int64_t headerEnd = position + localHeader + nameLength + RawSourceReader::readUInt16LE(*header, 28);
        if (nameLength == 0 || nameLength > longestName || headerEnd > maxLength) break;
        members.vouched = members.reach = headerEnd;
        if ((RawSourceReader::readUInt16LE(*header, 6) & sizesAfterData) != 0) break;
        // With an 8-byte name, no extra field and 100 compressed bytes, the first header ends at
        // 38 and the next must stand at 138.
        position = headerEnd + RawSourceReader::readUInt32LE(*header, 18);
        // Only reach covers the member's data; vouched waits for a header behind it. An oversized
        // position stays unclipped and ends the loop.
        members.reach = std::min(position, maxLength);
    }
    return members;
}

}  // namespace pelorin::CarvedFormatWalks
