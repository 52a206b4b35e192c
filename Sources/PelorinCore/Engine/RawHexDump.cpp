/*
 * Lays bytes out as rows of sixteen: the offset, the hex cells in two groups of eight, and the
 * printable characters between bars.
 */
#include <fmt/format.h>

#include <algorithm>

#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::RawSourceReader {

std::string formatHexDump(std::span<const std::uint8_t> bytes, std::uint64_t baseOffset, std::int64_t maxBytes) {
    constexpr std::size_t rowLength = 16;
    // A negative `maxBytes` counts as 0 and gives an empty text.
    const std::size_t shown = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(maxBytes, 0)),
                                                      bytes.size());
    std::string text;
    for (std::size_t row = 0; row < shown; row += rowLength) {
        if (row > 0) text += '\n';
        // Eight digits are a minimum: offsets from 4 GiB on, such as 100000000, take more and
        // widen the row.
        text += fmt::format("{:08X}  ", baseOffset + row);
        std::string printable;
        for (std::size_t i = 0; i < rowLength; ++i) {
            if (i > 0) text += ' ';
            if (i == rowLength / 2) text += ' ';  // the empty cell between the two groups of eight
            if (row + i < shown) {
                const std::uint8_t byte = bytes[row + i];
                text += fmt::format("{:02X}", byte);
                printable += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
            } else {
                // A short last row is filled with blanks, so its bars line up with those of full
                // rows whose offsets are equally wide.
                text += "  ";
                printable += ' ';
            }
        }
        text += "  |" + printable + "|";
    }
    return text;
}

}  // namespace pelorin::RawSourceReader
