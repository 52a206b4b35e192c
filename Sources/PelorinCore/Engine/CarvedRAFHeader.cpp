#include <algorithm>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t directoryAt = 84;
constexpr std::int64_t fileHeader = directoryAt + 24;

}  // namespace

// The header lists the offset and length of the preview, the sensor data's header and the sensor
// data; the file ends with the last of them. The preview is the file's own where a JPEG begins
// at its offset; the sensor data are taken on their stated size, as far as no cluster of zeros
// stands in them.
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
    const std::int64_t previewAt = RawSourceReader::readUInt32BE(*directory, 0);
    const auto preview = cursor.bytes(previewAt, 3);
    if (preview && (*preview)[0] == 0xFF && (*preview)[1] == 0xD8 && (*preview)[2] == 0xFF) {
        vouched = previewAt + RawSourceReader::readUInt32BE(*directory, 4);
    }
    if (end > walk.limit) return StructureEnd{walk.limit, std::min(vouched, walk.limit), false};
    StructureEnd found{end, vouched, true};
    found.declaredEnd = vouched < end;
    found.zerosAreForeign = true;
    return found;
}

}  // namespace pelorin::CarvedStreamWalks
