#pragma once
// The layout of a FAT directory entry, shared by the scanner that reads entries and the fixture
// writer that lays them out.

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelorin::FATDirectoryLayout {

constexpr std::size_t entryLength = 32;
constexpr std::uint8_t endOfDirectory = 0x00;  // first name byte: nothing follows in this cluster
constexpr std::uint8_t deletedMarker = 0xE5;   // first name byte of a deleted entry

constexpr std::size_t attributesOffset = 11;
constexpr std::uint8_t longNameAttributes = 0x0F;  // exactly this value
constexpr std::uint8_t volumeLabelBit = 0x08;
constexpr std::uint8_t directoryBit = 0x10;
constexpr std::uint8_t archiveBit = 0x20;

constexpr std::size_t firstClusterHighOffset = 20;
constexpr std::size_t writeTimeOffset = 22;
constexpr std::size_t writeDateOffset = 24;
constexpr std::size_t firstClusterLowOffset = 26;
constexpr std::size_t fileSizeOffset = 28;

// Where the 13 UTF-16LE code units of a long-name entry lie, in name order.
constexpr std::array<std::size_t, 13> longNameUnitOffsets{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

}  // namespace pelorin::FATDirectoryLayout
