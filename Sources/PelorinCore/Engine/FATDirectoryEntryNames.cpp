/*
 * Turns the raw name bytes of a directory entry into text: an 8.3 short name as one string, a long
 * name one piece of up to 13 units per entry.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "PelorinCore/Engine/FATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/FATDirectoryLayout.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::FATDeletedEntryScanner {
namespace {

// The bytes as ASCII text without surrounding spaces and tabs; absent when a byte is not ASCII.
std::optional<std::string> asciiField(std::span<const std::uint8_t> bytes) {
    if (std::ranges::any_of(bytes, [](std::uint8_t byte) { return byte >= 0x80; })) return std::nullopt;
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t first = text.find_first_not_of(" \t");
    // A blank field is empty text, not an absent value, so a blank base stays empty instead of
    // becoming "FILE".
    if (first == std::string::npos) return std::string{};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string decodeShortName(std::span<const std::uint8_t> entry, bool isDeleted) {
    std::array<std::uint8_t, 8> baseBytes{};
    std::ranges::copy(entry.first(8), baseBytes.begin());
    // Must come before the ASCII check: the deleted marker 0xE5 is above 0x7F and would turn the
    // whole base into "FILE". With it replaced, E5 "EPORT" and "TXT" give "_EPORT.TXT".
    if (isDeleted) baseBytes[0] = '_';
    const std::string base = asciiField(baseBytes).value_or("FILE");
    const std::string extension = asciiField(entry.subspan(8, 3)).value_or("");
    return extension.empty() ? base : base + "." + extension;
}

std::u16string decodeLFNFragment(std::span<const std::uint8_t> entry) {
    std::u16string units;
    for (const std::size_t at : FATDirectoryLayout::longNameUnitOffsets) {
        const std::uint16_t unit = RawSourceReader::readUInt16LE(entry, static_cast<std::int64_t>(at));
        // A piece holding "abc.txt" stops at its eighth unit, at offset 18; a full piece has no
        // terminator and yields all 13.
        if (unit == 0x0000 || unit == 0xFFFF) break;
        units.push_back(static_cast<char16_t>(unit));
    }
    return units;
}

}  // namespace pelorin::FATDeletedEntryScanner
