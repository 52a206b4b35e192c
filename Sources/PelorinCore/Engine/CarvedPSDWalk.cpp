#include <algorithm>
#include <vector>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t headerLength = 26;
constexpr std::int64_t mostChannels = 56;
constexpr std::int64_t mostSide = 300'000;
// Row byte counts of RLE image data read at most (channels × height).
constexpr std::int64_t mostRows = 1 << 22;

std::optional<std::int64_t> be(CarvedByteCursor& cursor, std::int64_t at, int bytes) {
    std::int64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const auto byte = cursor.at(at + i);
        if (!byte) return std::nullopt;
        value = value << 8 | *byte;
    }
    return value;
}

// Past the image resources in [from, end), each an "8BIM" block whose name and data fill it
// exactly; nothing when they do not.
bool resourcesFill(CarvedByteCursor& cursor, std::int64_t from, std::int64_t end) {
    for (std::int64_t at = from; at < end;) {
        const auto signature = be(cursor, at, 4);
        if (!signature || *signature != 0x3842494D) return false;  // "8BIM"
        const auto nameLength = cursor.at(at + 6);
        if (!nameLength) return false;
        const std::int64_t sizeAt = at + 6 + ((*nameLength + 2) & ~1);
        const auto size = be(cursor, sizeAt, 4);
        if (!size) return false;
        at = sizeAt + 4 + ((*size + 1) & ~1);
        if (at > end) return false;
    }
    return true;
}

}  // namespace

// The header, then the colour mode data, image resources and layer and mask sections, each after
// its length, and the merged image: raw rows or RLE rows whose byte counts stand in front of them.
// The sections are vouched for as far as the image resources, whose blocks fill their section;
// the layers and the merged image are the file's by their declared lengths.
std::optional<StructureEnd> walkPSD(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto version = be(cursor, 4, 2);
    const auto channels = be(cursor, 12, 2);
    const auto height = be(cursor, 14, 4);
    const auto width = be(cursor, 18, 4);
    const auto depth = be(cursor, 22, 2);
    if (!version || !channels || !height || !width || !depth || (*version != 1 && *version != 2)) return std::nullopt;
    if (*channels < 1 || *channels > mostChannels || *height < 1 || *height > mostSide || *width < 1 ||
        *width > mostSide || (*depth != 1 && *depth != 8 && *depth != 16 && *depth != 32)) {
        return std::nullopt;
    }
    const auto colourData = be(cursor, headerLength, 4);
    if (!colourData) return std::nullopt;
    const std::int64_t resourcesAt = headerLength + 4 + *colourData;
    const auto resources = be(cursor, resourcesAt, 4);
    if (!resources || !resourcesFill(cursor, resourcesAt + 4, resourcesAt + 4 + *resources)) return std::nullopt;
    const std::int64_t layersAt = resourcesAt + 4 + *resources;
    if (walk.headerOnly) return StructureEnd{walk.limit, layersAt, false};

    const bool large = *version == 2;
    const auto layers = be(cursor, layersAt, large ? 8 : 4);
    if (!layers) return StructureEnd{layersAt, layersAt, false};
    const std::int64_t imageAt = layersAt + (large ? 8 : 4) + *layers;
    const auto compression = be(cursor, imageAt, 2);
    const std::int64_t rows = *channels * *height;
    const std::int64_t rowBytes = (*width * *depth + 7) / 8;
    std::int64_t end = 0;
    if (compression == 0) {
        end = imageAt + 2 + rows * rowBytes;
    } else if (compression == 1 && rows <= mostRows) {
        const int countBytes = large ? 4 : 2;
        std::int64_t data = 0;
        for (std::int64_t row = 0; row < rows; ++row) {
            const auto count = be(cursor, imageAt + 2 + row * countBytes, countBytes);
            if (!count) return StructureEnd{std::min(imageAt, walk.limit), layersAt, false};
            data += *count;
        }
        end = imageAt + 2 + rows * countBytes + data;
    } else {
        // Compressed otherwise, or not the file's: its end is not known.
        return StructureEnd{std::min(imageAt, walk.limit), layersAt, false};
    }
    if (end > walk.limit) return StructureEnd{walk.limit, layersAt, false};
    StructureEnd found{end, layersAt, true};
    found.declaredEnd = true;
    return found;
}

}  // namespace pelorin::CarvedStreamWalks
