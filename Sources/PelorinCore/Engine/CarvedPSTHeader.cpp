#include <span>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t headerRead = 512;
constexpr std::int64_t partialCRCFrom = 8;
constexpr std::int64_t partialCRCLength = 471;
constexpr std::int64_t versionAt = 10;
// Where the root structure keeps the file's size: 32 bits in the ANSI layout, 64 in the Unicode one.
constexpr std::int64_t ansiFileEnd = 168;
constexpr std::int64_t unicodeFileEnd = 184;
constexpr std::uint16_t lastANSIVersion = 15;
constexpr std::uint16_t firstUnicodeVersion = 23;

}  // namespace

// The header's partial CRC over the bytes after its magic number, and the file's size from its
// root structure. Nothing past the header is checked.
std::optional<StructureEnd> readPSTHeader(const Walk& walk) {
    const auto header = walk.reads.readBytes(walk.start, headerRead);
    if (!header || std::ssize(*header) != headerRead) return std::nullopt;
    const auto crcBytes = std::span(*header).subspan(partialCRCFrom, partialCRCLength);
    if (FormatChecksums::pstCRC(crcBytes) != RawSourceReader::readUInt32LE(*header, 4)) return std::nullopt;
    const std::uint16_t version = RawSourceReader::readUInt16LE(*header, versionAt);
    std::int64_t size = 0;
    if (version >= firstUnicodeVersion) {
        const std::uint64_t stated = RawSourceReader::readUInt64LE(*header, unicodeFileEnd);
        size = stated > static_cast<std::uint64_t>(walk.limit) ? walk.limit + 1 : static_cast<std::int64_t>(stated);
    } else if (version >= 14 && version <= lastANSIVersion) {
        size = RawSourceReader::readUInt32LE(*header, ansiFileEnd);
    } else {
        return std::nullopt;
    }
    if (size < headerRead) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, headerRead, false};
    // A file that states more than the source holds was cut by the source's end.
    if (size > walk.limit) return StructureEnd{walk.limit, headerRead, false};
    // The rest is the file's by the size its header states.
    StructureEnd found{size, headerRead, true};
    found.declaredEnd = size > headerRead;
    return found;
}

}  // namespace pelorin::CarvedStreamWalks
