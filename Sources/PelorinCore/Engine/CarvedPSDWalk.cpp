#include <array>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t fileHeader = 26;
constexpr std::int64_t largestSide = 30'000;
constexpr std::int64_t mostChannels = 56;
constexpr std::uint16_t rawData = 0;
constexpr std::uint16_t runLengthData = 1;

struct Header {
    std::int64_t channels = 0;
    std::int64_t height = 0;
    std::int64_t rowBytes = 0;
};

std::optional<Header> soundHeader(CarvedByteCursor& cursor) {
    const auto bytes = cursor.bytes(0, fileHeader);
    if (!bytes) return std::nullopt;
    const auto u16 = [&](std::int64_t at) { return RawSourceReader::readUInt16BE(*bytes, at); };
    const auto u32 = [&](std::int64_t at) { return std::int64_t{RawSourceReader::readUInt32BE(*bytes, at)}; };
    for (std::size_t i = 6; i < 12; ++i) {
        if ((*bytes)[i] != 0) return std::nullopt;
    }
    const std::int64_t channels = u16(12);
    const std::int64_t height = u32(14);
    const std::int64_t width = u32(18);
    const std::uint16_t depth = u16(22);
    const std::uint16_t mode = u16(24);
    constexpr std::array depths{1, 8, 16, 32};
    constexpr std::array modes{0, 1, 2, 3, 4, 7, 8, 9};
    if (channels < 1 || channels > mostChannels || height < 1 || height > largestSide || width < 1 ||
        width > largestSide || std::ranges::find(depths, depth) == depths.end() ||
        std::ranges::find(modes, mode) == modes.end()) {
        return std::nullopt;
    }
    return Header{channels, height, (width * depth + 7) / 8};
}

std::optional<std::int64_t> u32At(CarvedByteCursor& cursor, std::int64_t at) {
    const auto bytes = cursor.bytes(at, 4);
    if (!bytes) return std::nullopt;
    return RawSourceReader::readUInt32BE(*bytes, 0);
}

// Whether the image resources from `at` fill exactly `length` bytes, each a signature, an id, a
// padded name and padded data.
bool resourcesFill(CarvedByteCursor& cursor, std::int64_t at, std::int64_t length) {
    const std::int64_t end = at + length;
    while (at < end) {
        const auto head = cursor.bytes(at, 7);
        if (!head) return false;
        const std::string_view signature(reinterpret_cast<const char*>(head->data()), 4);
        if (signature != "8BIM" && signature != "MeSa" && signature != "AgHg" && signature != "PHUT" &&
            signature != "DCSR") {
            return false;
        }
        const std::int64_t name = ((*head)[6] + 2) / 2 * 2;
        const auto size = u32At(cursor, at + 6 + name);
        if (!size) return false;
        at += 6 + name + 4 + (*size + 1) / 2 * 2;
    }
    return at == end;
}

// Whether `count` bytes at `at` unpack (PackBits) to exactly `rowBytes` bytes.
bool rowUnpacks(CarvedByteCursor& cursor, std::int64_t at, std::int64_t count, std::int64_t rowBytes) {
    std::int64_t read = 0;
    std::int64_t written = 0;
    while (read < count && written <= rowBytes) {
        const auto control = cursor.at(at + read);
        if (!control) return false;
        const auto n = static_cast<std::int8_t>(*control);
        if (n >= 0) {
            read += 1 + n + 1;
            written += n + 1;
        } else if (n != -128) {
            read += 2;
            written += 1 - n;
        } else {
            read += 1;
        }
    }
    return read == count && written == rowBytes;
}

struct ImageData {
    std::int64_t end = 0;
    // Up to the last row that unpacked to its width; all of it for raw data, whose size is stated.
    std::int64_t checked = 0;
    bool whole = true;
};

// The merged image's data from `at`: its compression, then raw rows or a table of packed rows'
// byte counts followed by those rows. Zip-compressed data state no length: no end is found, as
// for a method that is none of these, where the file was overwritten.
std::optional<ImageData> imageData(CarvedByteCursor& cursor, const Header& header, std::int64_t at) {
    const auto method = cursor.bytes(at, 2);
    if (!method) return std::nullopt;
    const std::uint16_t compression = RawSourceReader::readUInt16BE(*method, 0);
    const std::int64_t rows = header.channels * header.height;
    if (compression == rawData) return ImageData{at + 2 + rows * header.rowBytes, at + 2, true};
    if (compression != runLengthData) {
        constexpr std::uint16_t lastZipMethod = 3;
        return ImageData{cursor.limit(), compression <= lastZipMethod ? at + 2 : at, false};
    }
    const std::int64_t table = at + 2;
    const auto counts = cursor.bytes(table, 2 * rows);
    if (!counts) return ImageData{cursor.limit(), table, false};
    std::int64_t row = table + 2 * rows;
    std::int64_t end = row;
    for (std::int64_t i = 0; i < rows; ++i) end += RawSourceReader::readUInt16BE(*counts, 2 * i);
    for (std::int64_t i = 0; i < rows; ++i) {
        const std::int64_t count = RawSourceReader::readUInt16BE(*counts, 2 * i);
        if (!rowUnpacks(cursor, row, count, header.rowBytes)) return ImageData{end, row, false};
        row += count;
    }
    return ImageData{end, end, true};
}

}  // namespace

// The header, then four sections each led by its length (colour mode data, image resources, layer
// and mask information), then the merged image's data. A section that runs past the limit was
// cut; the image resources must fill their section, and packed rows must unpack to the width.
// Raw rows cannot be checked: they end the file where its declared size says.
std::optional<StructureEnd> walkPSD(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto header = soundHeader(cursor);
    if (!header) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, fileHeader, false};
    const auto cut = [&](std::int64_t vouched) { return StructureEnd{walk.limit, vouched, false}; };

    std::int64_t at = fileHeader;
    const auto modeData = u32At(cursor, at);
    if (!modeData) return cut(at);
    at += 4 + *modeData;
    const auto resources = u32At(cursor, at);
    if (!resources) return cut(at);
    if (!resourcesFill(cursor, at + 4, *resources)) return cut(at);
    at += 4 + *resources;
    const auto layers = u32At(cursor, at);
    if (!layers) return cut(at);
    const std::int64_t layersAt = at;
    at += 4 + *layers;
    const auto data = imageData(cursor, *header, at);
    if (!data) return cut(layersAt);
    // Only packed rows that unpack vouch for the layer section's length: the method of raw data
    // is two bytes that cleared space imitates.
    const std::int64_t checked = data->checked > at + 2 ? data->checked : layersAt + 4;
    if (data->end > walk.limit) return cut(std::min(checked, walk.limit));
    StructureEnd found{data->end, checked, data->whole};
    // Raw rows are the file's by the size the header gives them.
    found.declaredEnd = data->whole && checked < data->end;
    return found;
}

}  // namespace pelorin::CarvedStreamWalks
