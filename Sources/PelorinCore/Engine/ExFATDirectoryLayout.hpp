#pragma once
// The layout of exFAT directory entries, shared by the scanner that reads entry sets and the
// fixture writer that lays one out.

#include <cstddef>
#include <cstdint>

namespace pelorin::ExFATDirectoryLayout {

constexpr std::size_t entryLength = 32;
constexpr std::uint8_t endOfDirectory = 0x00;
// Clear in the type of a deleted entry; the types below have it set.
constexpr std::uint8_t inUseBit = 0x80;
constexpr std::uint8_t fileEntry = 0x85;
constexpr std::uint8_t streamExtensionEntry = 0xC0;
constexpr std::uint8_t fileNameEntry = 0xC1;
constexpr std::uint8_t allocationBitmapEntry = 0x81;

// File entry.
constexpr std::size_t secondaryCountOffset = 1;
constexpr std::size_t fileAttributesOffset = 4;
constexpr std::uint8_t directoryAttribute = 0x10;
constexpr std::uint8_t archiveAttribute = 0x20;
constexpr std::size_t modifiedTimeOffset = 12;
constexpr std::size_t modifiedDateOffset = 14;

// Stream Extension entry.
constexpr std::size_t secondaryFlagsOffset = 1;
constexpr std::uint8_t noFatChainFlag = 0x02;
constexpr std::size_t nameLengthOffset = 3;
constexpr std::size_t firstClusterOffset = 20;
constexpr std::size_t dataLengthOffset = 24;

// Allocation Bitmap entry: bit 0 of its flags clear for the first bitmap; the bitmap's first
// cluster and length sit where a Stream Extension entry keeps them.
constexpr std::size_t bitmapFlagsOffset = 1;

// File Name entry: 15 UTF-16LE code units from offset 2.
constexpr std::size_t nameUnitsOffset = 2;
constexpr std::size_t unitsPerNameEntry = 15;

}  // namespace pelorin::ExFATDirectoryLayout
