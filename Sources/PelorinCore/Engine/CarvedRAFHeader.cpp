#include <algorithm>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t directoryAt = 84;
constexpr std::int64_t fileHeader = directoryAt + 24;
constexpr std::int64_t largestPreviewPadding = 64;

}  // namespace

// The header lists the offset and length of the preview, the sensor data's header and the sensor
// data; the file ends with the last of them. The preview is the file's own where a JPEG runs from
// its offset to its end marker within its length; the sensor data are taken on their stated
// size, as far as no cluster of zeros stands in them.
std::optional<StructureEnd> readRAFHeader(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto directory = cursor.bytes(directoryAt, fileHeader - directoryAt);
    if (!directory) return std::nullopt;
    std::int64_t end = fileHeader;
    for (std::int64_t part = 0; part < 3; ++part) {
        const std::int64_t offset = RawSourceReader::readUInt32BE(*directory, 8 * part);
        const std::int64_t length = RawSourceReader::readUInt32BE(*directory, 8 * part + 4);
        if (length != 0 && offset < fileHeader) return std::nullopt;
        end = std::max(end, offset + length);
    }
    if (walk.headerOnly) return StructureEnd{walk.limit, fileHeader, false};
    std::int64_t vouched = fileHeader;
    bool whole = true;
    const std::int64_t previewAt = RawSourceReader::readUInt32BE(*directory, 0);
    const std::int64_t previewLength = RawSourceReader::readUInt32BE(*directory, 4);
    const auto preview = cursor.bytes(previewAt, 3);
    if (preview && (*preview)[0] == 0xFF && (*preview)[1] == 0xD8 && (*preview)[2] == 0xFF) {
        const auto walked = CarvedFormatWalks::walkJPEGChain(walk.reads, walk.start + static_cast<std::uint64_t>(previewAt),
                                                             std::min(previewLength, walk.limit - previewAt));
        // Cameras pad the preview's room past its end marker with a few bytes.
        if (walked && previewLength - *walked <= largestPreviewPadding) {
            vouched = previewAt + previewLength;
        } else {
            whole = false;
        }
    }
    if (end > walk.limit) {
        StructureEnd cut{walk.limit, std::min(vouched, walk.limit), false};
        cut.statedLength = end;
        return cut;
    }
    StructureEnd found{end, vouched, whole};
    found.declaredEnd = whole && vouched < end;
    found.zerosAreForeign = true;
    return found;
}

}  // namespace pelorin::CarvedStreamWalks
