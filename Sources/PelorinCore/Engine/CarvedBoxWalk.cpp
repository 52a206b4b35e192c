#include <algorithm>
#include <array>
#include <cstring>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr int maxBoxes = 128;
constexpr std::int64_t boxHeader = 8;
constexpr std::int64_t largeBoxHeader = 16;

// Top-level box types of the files carved by their box chain; anything else ends the chain.
constexpr std::array<std::string_view, 16> topLevelTypes{"ftyp", "free", "skip", "wide", "mdat", "moov",
                                                         "moof", "mfra", "meta", "uuid", "pdin", "styp",
                                                         "sidx", "edts", "udta", "pnot"};

bool isTopLevelType(const std::uint8_t* type) {
    return std::ranges::any_of(topLevelTypes,
                               [&](std::string_view known) { return std::memcmp(type, known.data(), 4) == 0; });
}

bool holdsMovieOrMetadata(const std::uint8_t* type) {
    return std::memcmp(type, "moov", 4) == 0 || std::memcmp(type, "meta", 4) == 0;
}

}  // namespace

BoxWalk walkISOBMFFBoxes(const CarveSourceReads& reads, std::uint64_t start, std::int64_t limit) {
    BoxWalk walk;
    for (int boxes = 0; walk.totalBytes + boxHeader <= limit && boxes < maxBoxes; ++boxes) {
        const auto header = reads.readBytes(start + static_cast<std::uint64_t>(walk.totalBytes), largeBoxHeader);
        if (!header || static_cast<std::int64_t>(header->size()) < boxHeader) break;
        const std::uint8_t* type = header->data() + 4;
        if (!isTopLevelType(type)) break;
        std::uint64_t size = RawSourceReader::readUInt32BE(*header, 0);
        if (size == 1) {
            if (static_cast<std::int64_t>(header->size()) < largeBoxHeader) break;
            size = static_cast<std::uint64_t>(RawSourceReader::readUInt32BE(*header, 8)) << 32 |
                   RawSourceReader::readUInt32BE(*header, 12);
            if (size < static_cast<std::uint64_t>(largeBoxHeader)) break;
        } else if (size < static_cast<std::uint64_t>(boxHeader)) {
            break;  // a size of 0 runs to the end of the file, which a carver cannot know
        }
        if (size > static_cast<std::uint64_t>(limit - walk.totalBytes)) break;
        if (holdsMovieOrMetadata(type)) walk.hasMoovOrMeta = true;
        walk.totalBytes += static_cast<std::int64_t>(size);
    }
    return walk;
}

}  // namespace pelorin::CarvedFormatWalks
